#include "prose_compress/rules/apply_rules.hpp"

#include <algorithm>
#include <optional>

#include "base/text.hpp"
#include "prose_compress/rules/phrases.hpp"
#include "prose_compress/rules/tokens.hpp"
#include "prose_compress/rules/word_tables.hpp"
#include "utils/stop_words.hpp"

namespace zarn::prose_compress::rules {
namespace {

constexpr size_t kMaxHeadingMarks = 6;

// What the level would do to a word if nothing protected it.
struct Rewrite {
  bool drop = false;
  std::optional<std::string_view> abbreviation;
  bool changes() const { return drop || abbreviation.has_value(); }
};

Rewrite rewrite_for(std::string_view word, std::string_view core, ProseLevel level) {
  if (core.size() > kLongestWordWithKey) return {};
  const std::string key = text::to_lower(core);
  if (is_filler_word(key)) return {.drop = true};
  if (level == ProseLevel::Lite) return {};
  if (utils::is_stop_word(key) && !carries_meaning(key)) return {.drop = true};
  if (level == ProseLevel::Full) return {};
  if (is_connective(key)) return {.drop = true};
  return {.abbreviation = abbreviate(word)};
}

bool is_protected(std::string_view word, std::string_view core, const CompressOptions& options) {
  return std::ranges::any_of(options.preserve,
                             [&](const std::string& p) { return word.find(p) != word.npos; }) ||
         is_symbol_token(core) || is_url_token(core) || is_path_token(core) || is_number_token(core);
}

// Appends the word as it should appear, or nothing when it is dropped. The tables are consulted first:
// the protections only run for a word that would change, which is rare.
void write_word(std::string& joined, std::string_view word, const CompressOptions& options) {
  const std::string_view core = word_core(word);
  Rewrite rewrite = core.empty() ? Rewrite{} : rewrite_for(word, core, options.level);
  if (rewrite.changes() && is_protected(word, core, options)) rewrite = {};
  if (rewrite.drop) return;
  if (!joined.empty()) joined += ' ';
  joined += rewrite.abbreviation.value_or(word);
}

// The list or heading marker that opens a line's body, kept as it stands: "- ", "## ", "12. ".
size_t marker_length(std::string_view body) {
  if (body.size() >= 2 && (body[0] == '*' || body[0] == '+' || body[0] == '-') && body[1] == ' ') return 2;
  size_t hashes = std::min(body.find_first_not_of('#'), body.size());
  if (hashes > 0) return hashes <= kMaxHeadingMarks && body.substr(hashes, 1) == " " ? hashes + 1 : 0;
  size_t digits = std::min(body.find_first_not_of("0123456789"), body.size());
  return digits > 0 && body.substr(digits, 2) == ". " ? digits + 2 : 0;
}

void rewrite_line(std::string& out, std::string_view line, const CompressOptions& options) {
  const std::string_view body = text::trim_start(line);
  const size_t marker = marker_length(body);
  out.append(line.substr(0, line.size() - body.size() + marker));
  const std::string_view rest = body.substr(marker);
  std::string joined;
  for (std::string_view word : text::split_whitespace(rest)) write_word(joined, word, options);
  if (text::trim_end(rest).ends_with('.') && !joined.empty() && !joined.ends_with('.')) joined += '.';
  out += joined;
}

}  // namespace

void apply_rules(std::string& out, std::string_view piece, const CompressOptions& options) {
  const std::string_view core = text::trim(piece);
  if (core.empty()) {
    out.append(piece);
    return;
  }
  const size_t lead = text::trim_start(piece).data() - piece.data();
  const bool line_start = out.empty() || out.back() == '\n';
  out.append(piece.substr(0, lead));
  const size_t written = out.size();
  const std::string shortened = shorten_phrases(core);
  std::string_view rest = shortened;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    rewrite_line(out, rest.substr(0, newline), options);
    if (newline == rest.npos) break;
    out += '\n';
    rest.remove_prefix(newline + 1);
  }
  std::string_view trail = piece.substr(lead + core.size());
  // A piece at a line's start whose words all went leaves no blank behind, which would indent the line and
  // so change what the markup makes of it ("are `x`" becomes "`x`", not " `x`"); its line break stays.
  if (out.size() == written && line_start)
    trail = trail.substr(std::min(trail.find_first_of("\r\n"), trail.size()));
  out.append(trail);
}

}  // namespace zarn::prose_compress::rules
