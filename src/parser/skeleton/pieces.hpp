#pragma once
// Internal to skeleton rendering: the pieces its templates share. Pure: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.hpp"
#include "parser/skeleton.hpp"

namespace zarn::parser::skeleton {

// A symbol on a single line, as the index records it: its skeleton is its signature.
bool is_one_line(const db::Node& node);

// What every template reads of one node.
struct Subject {
  const db::Node& node;
  DetailLevel level;
  uint32_t n;  // the hidden-lines number of every note: end - start, 0 when the end lies before the start
  std::string_view body;  // `raw_body`, empty when absent

  // The signature when present, else the synthesized header.
  std::string header(std::string_view synthesized) const {
    return node.signature ? *node.signature : std::string(synthesized);
  }
  // The first three lines of the docstring joined with spaces; empty without one.
  std::string doc3() const { return node.docstring ? join_lines(*node.docstring, 3, " ") : std::string(); }
  std::string excerpt(size_t lines) const { return join_lines(body, lines, "\n"); }
  // The number of excerpt lines a detailed note reports as left out.
  uint32_t more() const { return n > kDetailedExcerpt ? n - kDetailedExcerpt : 0; }
  // The outline of `raw_body`, or of the fallback text without one.
  std::string outline(std::string_view fallback) const {
    return outline_type_body(node.raw_body ? std::string_view(*node.raw_body) : fallback);
  }

  static constexpr uint32_t kDetailedExcerpt = 30;
  static constexpr uint32_t kDetailedTypeExcerpt = 50;
};

// H + " { /* " + n + " lines */ }"
inline std::string folded_braces(std::string_view header, uint32_t n) {
  return std::string(header) + " { /* " + std::to_string(n) + " lines */ }";
}
// H + " {\n" + indent + "// [" + n + " lines — " + what + " hidden]\n}"
inline std::string hidden_body(std::string_view header, std::string_view indent, uint32_t n,
                               std::string_view what) {
  return std::string(header) + " {\n" + std::string(indent) + "// [" + std::to_string(n) + " lines — " +
         std::string(what) + " hidden]\n}";
}
// The detailed rendering of a callable: its first 30 lines and a note, "// [" + more + " more lines...]"
// after `marker`.
inline std::string excerpt_with_note(const Subject& s, std::string_view marker) {
  return s.excerpt(Subject::kDetailedExcerpt) + "\n" + std::string(marker) + " [" + std::to_string(s.more()) +
         " more lines...]";
}

// One language group's rules: the skeleton of a node whose type the group lists, or none.
using GroupRule = std::optional<std::string> (*)(const Subject& subject);

std::optional<std::string> render_script(const Subject& s);
std::optional<std::string> render_c(const Subject& s);
std::optional<std::string> render_jvm(const Subject& s);
std::optional<std::string> render_rust(const Subject& s);
std::optional<std::string> render_go(const Subject& s);
std::optional<std::string> render_ruby(const Subject& s);
std::optional<std::string> render_python(const Subject& s);

}  // namespace zarn::parser::skeleton
