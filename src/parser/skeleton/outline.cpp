// The outline of a type body, line by line: braces (or Ruby's keyword blocks) give the nesting depth, a
// member that opens a body is shown as one line and its body skipped. Lines are views; only the kept ones
// are copied, so a body nested arbitrarily deep costs one pass and a counter.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "parser/lines.hpp"
#include "parser/skeleton.hpp"

namespace zarn::parser::skeleton {
namespace {

constexpr size_t kMaxMembers = 24;

constexpr std::array<std::string_view, 4> kBlockOpeners{"module ", "class ", "def ", "do |"};
constexpr std::array<std::string_view, 6> kDroppedPrefixes{"//", "#[", "#!", "@", "/*", "*"};
constexpr std::array<std::string_view, 10> kPreprocessor{"#include", "#define", "#undef",  "#if",    "#else",
                                                         "#elif",    "#endif",  "#pragma", "#error", "#line"};
constexpr std::array<std::string_view, 4> kClosingLines{"}", ")", "};", "end"};

template <size_t N>
bool starts_with_any(std::string_view t, const std::array<std::string_view, N>& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (t.starts_with(prefix)) return true;
  }
  return false;
}

// The change of nesting depth on a trimmed line: its braces, or without any, Ruby's keyword blocks.
int64_t depth_change(std::string_view t) {
  int64_t d = 0;
  for (char c : t) d += (c == '{') - (c == '}');
  if (d != 0) return d;
  if (t == "end" || t.starts_with("end ") || t.starts_with("end#")) return -1;
  if (starts_with_any(t, kBlockOpeners)) {
    return t.ends_with(" end") || t.find("; end") != std::string_view::npos ? 0 : 1;
  }
  return 0;
}

// Comments, attributes, annotations, docstrings and blank lines; preprocessor lines stay.
bool is_dropped(std::string_view t) {
  if (t.empty() || t == "#" || t == "*" || t == "@") return true;
  if (starts_with_any(t, kDroppedPrefixes) || t.starts_with("\"\"\"")) return true;
  return t.starts_with('#') && !starts_with_any(t, kPreprocessor);
}

bool is_closing(std::string_view t) {
  for (std::string_view closing : kClosingLines) {
    if (t == closing) return true;
  }
  return false;
}

}  // namespace

std::string outline_type_body(std::string_view source) {
  // A kept line and, for a member whose body is skipped, the mark that stands for the body.
  struct Kept {
    std::string_view line;
    std::string_view collapsed_body;
  };
  std::vector<Kept> out;
  int64_t depth = 0;
  bool skipping = false;
  int64_t skip_depth = 0;
  size_t members = 0;
  size_t omitted = 0;

  for (std::string_view rest = source; const auto line = next_line(rest);) {
    const std::string_view t = text::trim(*line);
    const int64_t d = depth_change(t);
    if (skipping) {
      depth += d;
      skipping = depth > skip_depth;
      continue;
    }
    if (is_dropped(t)) {
      depth += d;
      continue;
    }
    const std::string_view shown = text::trim_end(*line);
    if (out.empty() || is_closing(t) || (t == "{" && depth == 0)) {
      // The declaration line, a closing line, or the opening brace of the type's own body on a line of its
      // own (as C# and Allman-style C put it): none counts as a member.
      out.push_back({shown, {}});
    } else if (++members > kMaxMembers) {
      ++omitted;
    } else if (d > 0) {
      out.push_back({shown, shown.find('{') != std::string_view::npos ? " … }" : " … end"});
      skipping = true;
      skip_depth = depth;
    } else {
      out.push_back({shown, {}});
    }
    depth += d;
  }

  std::optional<Kept> closing;
  if (omitted > 0 && !out.empty() && text::trim(out.back().line) == "}") {
    closing = out.back();
    out.pop_back();
  }
  std::string result;
  bool first = true;
  const auto append = [&](std::string_view line, std::string_view suffix) {
    if (!first) result += '\n';
    first = false;
    result.append(line).append(suffix);
  };
  for (const Kept& kept : out) append(kept.line, kept.collapsed_body);
  if (omitted > 0) append("    // … " + std::to_string(omitted) + " more", {});
  if (closing) append(closing->line, {});
  return result;
}

}  // namespace zarn::parser::skeleton
