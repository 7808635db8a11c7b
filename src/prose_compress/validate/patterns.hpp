#pragma once
// The structures the validator compares, found by single left-to-right scans that never look at a byte
// more than a few times, so that 500 KB of blank lines or one long word stay linear. Any thread may call
// these.

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarn::prose_compress::validate {

struct Heading {
  size_t level;           // the number of "#"
  std::string_view text;  // trimmed

  bool operator==(const Heading&) const = default;
};

// At a line start, one to six "#", white space (line breaks included) and the rest of that line.
std::vector<Heading> find_headings(std::string_view text);
// "http://" or "https://" and what follows up to white space or ")".
std::vector<std::string_view> find_urls(std::string_view text);
// "./x", "../x", "/x", "C:\x" or "a/b" and the run of word characters, "-", ".", "/" and "\" after it.
std::vector<std::string_view> find_paths(std::string_view text);
// At a line start, optional white space (line breaks included), "-", "*" or "+", and white space.
size_t count_bullets(std::string_view text);

}  // namespace zarn::prose_compress::validate
