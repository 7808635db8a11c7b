// The masking scan: one pass over the text, the first rule that applies at each position deciding what
// starts there (a block comment, a line comment, a triple-quoted, raw, backtick or quoted string). Closers
// are found by byte searches, so the pass is linear however the text nests.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/code_mask/blank.hpp"
#include "parser/code_mask/profile.hpp"

namespace zarn::parser::code_mask {
namespace {

constexpr auto npos = std::string_view::npos;

class Masker {
public:
  Masker(std::string_view text, const MaskProfile& profile, char fill)
      : text_(text), out_(text), profile_(profile), fill_(fill) {}

  std::string run() && {
    for (size_t i = 0; i < text_.size();) i = step(i);
    return std::move(out_);
  }

private:
  // Masks what starts at `i` and returns where the scan goes on.
  size_t step(size_t i) {
    const std::string_view rest = text_.substr(i);
    const char c = text_[i];
    if (c == '/' && profile_.regex_literals && !rest.starts_with("//") && !rest.starts_with("/*") &&
        operand_may_start(i)) {
      if (const size_t close = regex_close(i); close != npos) {
        blank_range(out_, i + 1, close, fill_);
        return close + 1;
      }
    }
    if (!profile_.block_open.empty() && rest.starts_with(profile_.block_open)) return block_comment(i);
    for (std::string_view marker : profile_.line_comments) {
      if (!marker.empty() && rest.starts_with(marker)) return line_comment(i + marker.size());
    }
    if (profile_.triple_quotes != TripleQuotes::None &&
        (rest.starts_with(R"(""")") || (profile_.triple_quotes == TripleQuotes::Both &&
                                        profile_.single_quotes && rest.starts_with("'''")))) {
      return triple_quoted(i);
    }
    if (c == '"' && profile_.raw_strings) {
      if (const auto hashes = raw_string_hashes(i)) return raw_string(i, *hashes);
    }
    if (c == '`' && profile_.backticks != Backticks::None) return backtick(i);
    if (c == '"' || (c == '\'' && profile_.single_quotes)) return quoted(i);
    return i + 1;
  }

  // Whether a "/" at `i` opens a regular expression rather than divides: nothing but an operator, an
  // opening bracket or a keyword such as `return` stands before it.
  bool operand_may_start(size_t i) const {
    size_t j = i;
    while (j > 0 && (text_[j - 1] == ' ' || text_[j - 1] == '\t')) --j;
    if (j == 0) return true;
    const char before = text_[j - 1];
    // Not after "<" or ">" alone, which close and open markup tags in JSX ("</div>").
    if (std::string_view("(,=:[!&|?{};+-*%~^\n").find(before) != npos) return true;
    if (before == '>') return j >= 2 && text_[j - 2] == '=';
    if (!(before == '_' || before == '$' || text::is_ascii_alnum(static_cast<unsigned char>(before))))
      return false;
    size_t start = j;
    while (start > 0 && (text_[start - 1] == '_' || text_[start - 1] == '$' ||
                         text::is_ascii_alnum(static_cast<unsigned char>(text_[start - 1]))))
      --start;
    static constexpr std::array<std::string_view, 12> kKeywords{
        "return", "typeof", "case", "do", "else", "in", "of", "new", "delete", "void", "throw", "yield"};
    const std::string_view word = text_.substr(start, j - start);
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
  }

  // The "/" that closes the expression opened at `i`, passing over escapes and character classes (where
  // "/" is literal); none when the line ends first, and the "/" is then an ordinary character.
  size_t regex_close(size_t i) const {
    bool in_class = false;
    for (size_t j = i + 1; j < text_.size(); ++j) {
      const char c = text_[j];
      if (c == '\n') return npos;
      if (c == '\\') {
        ++j;
      } else if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '/' && !in_class) {
        return j;
      }
    }
    return npos;
  }

  size_t block_comment(size_t i) {
    const size_t from = i + profile_.block_open.size();
    const size_t close = text_.find(profile_.block_close, from);
    if (close == npos) return blank_to_end(from);
    blank_range(out_, from, close, fill_);
    return close + profile_.block_close.size();
  }

  size_t line_comment(size_t from) {
    const size_t feed = text_.find('\n', from);
    if (feed == npos) return blank_to_end(from);
    blank_range(out_, from, feed, fill_);
    return feed;
  }

  size_t triple_quoted(size_t i) {
    const std::string_view delimiter = text_.substr(i, 3);
    const size_t close = text_.find(delimiter, i + 3);
    const size_t end = close == npos ? text_.size() : close;
    blank_string_content(out_, text_, i + 3, end, profile_.interpolation, string_prefix(text_, i), fill_);
    return close == npos ? text_.size() : close + 3;
  }

  // A double quote after "r" and any number of "#", the "r" not ending a longer word: r"..." or r#"..."#.
  // Gives the number of "#" when the quote at `i` opens one.
  std::optional<size_t> raw_string_hashes(size_t i) const {
    size_t r = i;
    while (r > 0 && text_[r - 1] == '#') --r;
    if (r == 0 || text_[r - 1] != 'r') return std::nullopt;
    const size_t before_r = r - 1;
    if (before_r > 0) {
      const char c = text_[before_r - 1];
      if (c == '_' || text::is_ascii_alnum(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return i - r;
  }

  size_t raw_string(size_t i, size_t hashes) {
    const std::string closer = "\"" + std::string(hashes, '#');
    const size_t close = text_.find(closer, i + 1);
    if (close == npos) return blank_to_end(i + 1);
    blank_range(out_, i + 1, close, fill_);
    return close + closer.size();
  }

  size_t backtick(size_t i) {
    const size_t close = text_.find('`', i + 1);
    const size_t end = close == npos ? text_.size() : close;
    const InterpolationStyle style = profile_.backticks == Backticks::Interpolated
                                         ? InterpolationStyle::DollarBrace
                                         : InterpolationStyle::None;
    blank_string_content(out_, text_, i + 1, end, style, {}, fill_);
    return close == npos ? text_.size() : close + 1;
  }

  // A string closed on its own line (or, verbatim, anywhere later); otherwise the quote is an ordinary
  // character.
  size_t quoted(size_t i) {
    const char quote = text_[i];
    const std::string_view prefix = string_prefix(text_, i);
    const bool verbatim = profile_.verbatim_strings && prefix.find('@') != npos;
    const size_t close = verbatim ? verbatim_close(i, quote) : escaped_close(i, quote);
    if (close == npos) return i + 1;
    const InterpolationStyle style =
        quote == '\'' && profile_.single_quotes_plain ? InterpolationStyle::None : profile_.interpolation;
    blank_string_content(out_, text_, i + 1, close, style, prefix, fill_);
    return close + 1;
  }

  size_t verbatim_close(size_t i, char quote) const {
    for (size_t j = i + 1; j < text_.size(); ++j) {
      if (text_[j] != quote) continue;
      if (j + 1 < text_.size() && text_[j + 1] == quote) {
        ++j;
      } else {
        return j;
      }
    }
    return npos;
  }

  // A scan that found no closing quote fails the same way from every later quote of its kind that it
  // passed over: each of those was escaped, so a scan from it walks in step with the failed one. Remembering
  // where it stopped keeps a long line of escaped quotes linear.
  size_t escaped_close(size_t i, char quote) {
    size_t& unclosed_until = unclosed_until_[quote == '"' ? 0 : 1];
    if (i < unclosed_until) return npos;
    size_t j = i + 1;
    for (; j < text_.size(); ++j) {
      if (text_[j] == '\\') {
        ++j;
      } else if (text_[j] == '\n') {
        break;
      } else if (text_[j] == quote) {
        return j;
      }
    }
    unclosed_until = j;
    return npos;
  }

  size_t blank_to_end(size_t from) {
    blank_range(out_, from, text_.size(), fill_);
    return text_.size();
  }

  std::string_view text_;
  std::string out_;
  const MaskProfile& profile_;
  char fill_;
  std::array<size_t, 2> unclosed_until_{};  // double, single quotes
};

}  // namespace

std::string mask_comments_and_strings(std::string_view text, std::string_view language) {
  const std::optional<MaskProfile> profile = mask_profile(language);
  if (!profile) return std::string(text);
  return Masker(text, *profile, ' ').run();
}

std::optional<std::vector<shield::ByteRange>> literal_ranges(std::string_view text,
                                                             std::string_view language) {
  const std::optional<MaskProfile> profile = mask_profile(language);
  if (!profile) return std::nullopt;
  // Blanked with a byte that code never holds, so that the blanked bytes can be told from the rest.
  constexpr char kMark = '\0';
  const std::string marked = Masker(text, *profile, kMark).run();
  auto is_mark = [&](size_t i) { return marked[i] == kMark && text[i] != kMark; };
  std::vector<shield::ByteRange> ranges;
  for (size_t i = 0; i < text.size();) {
    if (!is_mark(i)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    // A line feed between marked bytes lies inside the same comment or string.
    for (size_t j = end; j < text.size() && (is_mark(j) || marked[j] == '\n'); ++j) {
      if (is_mark(j)) end = j + 1;
    }
    ranges.push_back({i, end});
    i = end;
  }
  return ranges;
}

}  // namespace zarn::parser::code_mask
