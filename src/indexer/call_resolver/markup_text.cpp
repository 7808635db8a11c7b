#include "indexer/call_resolver/markup_text.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/component_blocks.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr std::array<std::string_view, 7> kPhpExtensions{"php",    "inc",     "theme",  "module",
                                                         "engine", "install", "profile"};
constexpr std::array<std::string_view, 2> kRazorExtensions{"razor", "cshtml"};
constexpr std::array<std::string_view, 2> kRazorMarkers{"@code", "@functions"};

constexpr std::array<std::string_view, 6> kEventNames{"Click",  "Input",   "Submit",
                                                      "Change", "Command", "Callback"};
constexpr std::array<std::string_view, 3> kEventSuffixes{"Changed", "Clicked", "Handler"};

std::string_view extension(std::string_view path) {
  const size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

bool is_ascii_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

bool is_php_source(std::string_view path) {
  return std::ranges::find(kPhpExtensions, extension(path)) != kPhpExtensions.end();
}

bool is_razor_source(std::string_view path) {
  return std::ranges::find(kRazorExtensions, extension(path)) != kRazorExtensions.end();
}

std::string_view rsplit_path_segment(std::string_view name) {
  const size_t cut = name.find_last_of(":\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

const db::Node* find_enclosing_node(const std::vector<const db::Node*>& nodes, uint32_t line,
                                    std::optional<std::string_view> exclude_id) {
  const auto qualifies = [&](const db::Node* node) { return !exclude_id || node->id != *exclude_id; };
  const db::Node* above = nullptr;
  const db::Node* first = nullptr;
  for (const db::Node* node : nodes) {
    if (!qualifies(node)) continue;
    if (node->start_line <= line && line <= node->end_line) return node;
    if (node->start_line < line) above = node;
    if (!first) first = node;
  }
  return above ? above : first;
}

std::vector<RazorBlock> find_razor_code_blocks(std::string_view text) {
  std::vector<RazorBlock> blocks;
  for (std::string_view marker : kRazorMarkers) {
    for (size_t at = text.find(marker); at != std::string_view::npos;) {
      const size_t after = at + marker.size();
      const size_t open = text.find('{', after);
      if (open == std::string_view::npos) break;
      if (!text::trim(text.substr(after, open - after)).empty()) {
        at = text.find(marker, after);
        continue;
      }
      const auto close = parser::matching_brace(text, open);
      if (!close) break;
      blocks.push_back({at, *close});
      at = text.find(marker, *close);
    }
  }
  return blocks;
}

std::optional<std::string> read_source_text(const std::filesystem::path& path) {
  try {
    std::optional<std::string> content = platform::read_file(path);
    if (content && text::is_valid_utf8(*content)) return content;
  } catch (const std::exception&) {
    // Unreadable: the pass goes on without this file.
  }
  return std::nullopt;
}

bool is_razor_event_attribute(std::string_view name, bool value_had_at) {
  if (value_had_at) return true;
  std::string_view rest = name;
  while (rest.starts_with('@')) rest.remove_prefix(1);
  if (rest.starts_with("on") && name.starts_with('@')) return true;
  if (rest.size() >= 3 && rest.starts_with("On") && is_ascii_upper(rest[2])) return true;
  if (std::ranges::find(kEventNames, rest) != kEventNames.end()) return true;
  if (rest.ends_with("Click")) return true;
  if (std::ranges::any_of(kEventSuffixes, [&](std::string_view s) { return rest.ends_with(s); })) return true;
  return rest.ends_with("Callback");
}

}  // namespace zarn::indexer::call_resolver
