#pragma once
// The references a model answer names, and their check against the index: the guard that keeps invented
// paths and symbols away from the agent. The patterns are built on first use and then only read, so any
// thread may extract; the checks read the index through the shared handle.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "llm/preprocess.hpp"

namespace zarn::prose_compress::llm::preprocess {

struct FileRef {
  std::string path;
  bool operator==(const FileRef&) const = default;
};
struct FqnRef {
  std::string name;
  bool operator==(const FqnRef&) const = default;
};
struct LineRef {
  uint32_t line;
  bool operator==(const LineRef&) const = default;
};
using CodeRef = std::variant<FileRef, FqnRef, LineRef>;

// The file references of `text` left to right, then its qualified names, then its line numbers. A file
// reference ends at the first known extension that fits, the longer of two that share a start tried first,
// so "src/main.rs::run" names the file "src/main.rs" and the qualified name "rs::run".
std::vector<CodeRef> extract_refs(std::string_view text);

// Whether a reference is a file or a qualified name, not a line number.
inline bool is_named(const CodeRef& ref) {
  return !std::holds_alternative<LineRef>(ref);
}
bool has_named_ref(const std::vector<CodeRef>& refs);
// The texts of the file and qualified-name references of `text`, sorted by bytes, without repeats.
std::vector<std::string> extract_ref_texts(std::string_view text);

// A line number always; a qualified name that is a node's fqn; a file that the index knows, or else whose
// file name some node's name contains. An index error counts as not valid.
bool ref_is_valid(const PreprocessContext& context, const CodeRef& ref);

// Chat-template tags such as "<end_of_turn>" and "</s>" removed.
std::string remove_chat_tags(std::string_view text);

}  // namespace zarn::prose_compress::llm::preprocess
