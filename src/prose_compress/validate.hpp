#pragma once
// Compares a compressed text with the text it came from and reports what a compression must not change:
// headings, code in every form the markup keeps literal, URLs, paths, bullets, named symbols, and the
// content words (a sentence's subject, its negation, "bug" or "note") that carry the meaning. Cheap and
// mechanical, so that a model's answer can be judged before it is trusted. A pure function; any thread may
// call it.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::prose_compress::validate {

struct ValidationResult {
  std::vector<std::string> errors;    // any one makes the compressed text unacceptable
  std::vector<std::string> warnings;  // reported, but the text stays acceptable
  bool valid = true;                  // exactly when `errors` is empty
};

// `preserved` names symbols that must survive; one that `original` never held is not checked, and empty
// ones are ignored.
ValidationResult validate(std::string_view original, std::string_view compressed,
                          const std::vector<std::string>& preserved);

}  // namespace zarn::prose_compress::validate
