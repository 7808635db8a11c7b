#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "base/json.hpp"
#include "base/text.hpp"
#include "socket_server/prompt/seed_choice.hpp"

namespace zarn::socket_server {
namespace {

constexpr size_t kDefaultChars = 9000;
constexpr size_t kStopMargin = 400;
constexpr size_t kReasonChars = 80;
constexpr size_t kMaxCodeBlocks = 6;
constexpr std::array<std::string_view, 4> kListedSuffixes{".md", ".mdx", ".rst", ".txt"};

constexpr std::string_view kHeader =
    "zarn orientation (from this repo's local index - verify against the code, ignore if your task moves "
    "elsewhere):\n";
constexpr std::string_view kFooter =
    "The code above is what the index holds for those ranges - read a file only if you need more than "
    "that. Confirm the root cause before expanding beyond these files, and stop reading once it is "
    "confirmed. The fix is usually SMALLER than the context: prefer the minimal change that resolves the "
    "task - nearby code is orientation, not a checklist.\n";

// ZARN_SEED_CHARS, trimmed, as an unsigned number with an optional '+'; else the default.
size_t seed_chars() {
  const char* env = std::getenv("ZARN_SEED_CHARS");
  if (env == nullptr) return kDefaultChars;
  std::string_view text = text::trim(env);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultChars;
  }
  size_t chars = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), chars);
  return ec == std::errc() && end == text.data() + text.size() ? chars : kDefaultChars;
}

const std::string* string_member(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool has_two_lines(std::string_view content) {
  const size_t first = content.find('\n');
  return first != std::string_view::npos &&
         (first + 1 < content.size() || content.find('\n', first + 1) != std::string_view::npos);
}

bool is_code_candidate(const Json& entry) {
  const std::string* path = string_member(entry, "file_path");
  const std::string* content = string_member(entry, "content");
  const bool listed = path != nullptr && std::ranges::any_of(kListedSuffixes, [&](std::string_view suffix) {
                        return path->ends_with(suffix);
                      });
  return !listed && content != nullptr && has_two_lines(*content);
}

std::string line_range(const Json& entry) {
  auto start = entry.find("start_line");
  auto end = entry.find("end_line");
  if (start == entry.end() || end == entry.end() || !start->is_number_integer() ||
      !end->is_number_integer()) {
    return "";
  }
  const int64_t last = end->get<int64_t>();
  return last >= 1 ? fmt::format(" (lines {}-{})", start->get<int64_t>(), last) : "";
}

}  // namespace

std::string render_seed(const std::vector<Json>& entries) {
  const size_t chars = seed_chars();
  const size_t code_budget = chars / 4 * 3 + chars % 4 * 3 / 4;
  const size_t stop_at = chars < kStopMargin ? 0 : chars - kStopMargin;

  std::vector<const Json*> code;
  for (const Json& entry : entries) {
    if (is_code_candidate(entry)) code.push_back(&entry);
  }
  std::ranges::stable_sort(code, std::ranges::greater{}, [](const Json* entry) {
    const std::string* why = string_member(*entry, "why");
    return why == nullptr ? 0u : dependents_sort_key(*why);
  });
  if (code.size() > kMaxCodeBlocks) code.resize(kMaxCodeBlocks);

  std::string out(kHeader);
  size_t code_used = 0;
  for (const Json& entry : entries) {
    const std::string* path_text = string_member(entry, "file_path");
    const std::string_view path = path_text != nullptr ? std::string_view(*path_text) : "?";
    const std::string* why = string_member(entry, "why");
    const std::string_view reason = why != nullptr ? text::truncate_chars(*why, kReasonChars) : "";
    const std::string* content_text = string_member(entry, "content");
    const std::string_view content = content_text != nullptr ? std::string_view(*content_text) : "";
    const std::string range = line_range(entry);
    const size_t room = std::max<size_t>(code_budget > code_used ? code_budget - code_used : 0, 1);
    if (std::ranges::find(code, &entry) != code.end() && !content.empty() && content.size() <= room) {
      out += fmt::format("\n{}{} - {}\n```\n{}\n```\n", path, range, reason, text::trim_end(content));
      code_used += content.size();
    } else {
      out += fmt::format("- {}{} - {}\n", path, range, reason);
    }
    if (out.size() > stop_at) break;
  }
  out += kFooter;
  if (out.size() > chars) out.resize(text::floor_char_boundary(out, chars));
  return out;
}

}  // namespace zarn::socket_server
