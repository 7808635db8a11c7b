// Dockerfile: one "directive" Node for every instruction, named by its keyword in upper case; the start
// line in the fqn tells repeated instructions apart. Dockerfiles have no imports.

#include <fmt/core.h>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

constexpr std::string_view kInstructionSuffix = "_instruction";

bool is_instruction(std::string_view k) {
  return k.size() >= kInstructionSuffix.size() + 1 && k.ends_with(kInstructionSuffix);
}

// The first run of characters that are not white space.
std::string_view first_word(std::string_view s) {
  s = text::trim_start(s);
  size_t end = 0;
  while (end < s.size()) {
    size_t next = end;
    if (text::is_whitespace(text::decode(s, next))) break;
    end = next;
  }
  return s.substr(0, end);
}

}  // namespace

void extract_dockerfile(const SourceFile& file, ParseResult& out) {
  for (TSNode child : children(file.root)) {
    const std::string_view k = kind(child);
    if (!is_instruction(k)) continue;
    const std::string_view body = node_text(child, file.text);
    const std::string_view word = first_word(body);
    std::string name = text::to_upper(word.empty() ? k : word);
    std::string fqn = fmt::format("{}::{}_{}", file.path, name, start_line(child));
    db::Node node = support::make_node(file, child, "directive", std::move(name), std::move(fqn));
    node.signature = std::string(text::trim(support::first_line(body)));
    node.is_exported = true;
    out.nodes.push_back(std::move(node));
  }
}

}  // namespace zarn::parser
