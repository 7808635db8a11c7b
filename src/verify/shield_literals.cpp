// One file's comments and string literals through the detector and the sensitive-key rule.

#include <algorithm>
#include <vector>

#include "base/error.hpp"
#include "parser/flat_tree.hpp"
#include "parser/language.hpp"
#include "shield/detect.hpp"
#include "shield/key_values.hpp"
#include "verify/shield_scan.hpp"

namespace zarn::verify {
namespace {

// Literals this short hold nothing worth reporting: an empty string with its quotes, "//" and the like.
constexpr size_t kMinLiteralBytes = 6;

struct Literal {
  uint32_t start_byte;
  uint32_t end_byte;
  uint32_t start_row;
  bool is_comment;
};

// The outermost comment and string nodes that are long enough, depth first. A short string node is entered,
// since it may hold a longer string child; a long one is scanned whole, its quotes included.
std::vector<Literal> collect_literals(const parser::FlatTree& tree) {
  std::vector<Literal> literals;
  std::vector<uint32_t> stack = {0};
  std::vector<uint32_t> children;
  while (!stack.empty()) {
    const parser::FlatNode& node = tree.nodes[stack.back()];
    stack.pop_back();
    const bool is_comment = node.kind.find("comment") != std::string_view::npos;
    if ((is_comment || node.kind.find("string") != std::string_view::npos) &&
        node.end_byte - node.start_byte >= kMinLiteralBytes) {
      literals.push_back({node.start_byte, node.end_byte, node.start_row, is_comment});
      continue;
    }
    children.clear();
    for (uint32_t child = node.first_child; child != parser::FlatNode::kNone;
         child = tree.nodes[child].next_sibling) {
      children.push_back(child);
    }
    stack.insert(stack.end(), children.rbegin(), children.rend());  // the first child comes off first
  }
  return literals;
}

// The detector's findings, then the values after sensitive key names that the masking would hide.
std::vector<shield::RawFinding> raw_findings(std::string_view body, bool is_comment) {
  std::vector<shield::RawFinding> found = shield::detect_secrets(body, /*skip_entropy=*/is_comment);
  std::vector<shield::ByteRange> values;
  shield::find_key_values(body, values);
  for (const shield::ByteRange& value : values) {
    found.push_back(
        {.start = value.start, .len = value.end - value.start, .kind = shield::FindingKind::SensitiveValue});
  }
  return found;
}

void add_findings(const Literal& literal, std::string_view text, std::vector<Finding>& out) {
  const size_t end = std::min<size_t>(literal.end_byte, text.size());
  if (literal.start_byte >= end) return;
  const std::string_view body = text.substr(literal.start_byte, end - literal.start_byte);
  for (const shield::RawFinding& raw : raw_findings(body, literal.is_comment)) {
    const auto lines_before =
        std::count(body.begin(), body.begin() + static_cast<ptrdiff_t>(raw.start), '\n');
    out.push_back({.kind = raw.kind,
                   .line = literal.start_row + 1 + static_cast<uint64_t>(lines_before),
                   .start_byte = literal.start_byte + raw.start,
                   .end_byte = literal.start_byte + raw.end(),
                   .in_comment = literal.is_comment,
                   .preview = shield::mask_text(body.substr(raw.start, raw.len))});
  }
}

}  // namespace

std::vector<Finding> scan_file_literals(std::string_view path, std::string_view text) {
  const std::optional<parser::Language> language = parser::detect_language(path);
  if (!language || !parser::has_grammar(*language)) return {};
  parser::FlatTree tree;
  try {
    tree = parser::parse_flat_tree(*language, text);
  } catch (const Error&) {
    return {};  // a grammar of the wrong version, or no tree: nothing to report
  }
  if (tree.nodes.empty()) return {};
  std::vector<Finding> found;
  for (const Literal& literal : collect_literals(tree)) add_findings(literal, text, found);
  // Equal ranges keep the detector's rule order.
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return a.start_byte != b.start_byte ? a.start_byte < b.start_byte : a.end_byte > b.end_byte;
  });
  std::vector<Finding> kept;
  for (Finding& finding : found) {
    if (kept.empty() || finding.start_byte >= kept.back().end_byte) kept.push_back(std::move(finding));
  }
  return kept;
}

}  // namespace zarn::verify
