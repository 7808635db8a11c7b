#include "verify/task_text.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.hpp"
#include "indexer/symbol_resolver.hpp"

namespace zarn::verify {
namespace {

constexpr std::array<std::string_view, 7> kProtectedPhrases = {"do not modify", "do not touch", "do not edit",
                                                               "do not change", "don't modify", "don't touch",
                                                               "never modify"};
constexpr std::array<std::string_view, 6> kOutputVerbs = {"write ", "create ",   "produce ",
                                                          "save ",  "generate ", "output "};
constexpr std::array<std::string_view, 5> kSentenceBreaks = {". ", "! ", "? ", ".\n", "\n"};
constexpr char kBreak = '\x01';
constexpr size_t kProtectedPiecesSeen = 6;
constexpr size_t kArtifactPiecesSeen = 8;
constexpr size_t kMinProtected = 3;
constexpr size_t kMinArtifact = 4;
constexpr size_t kMinExtension = 2;
constexpr size_t kMaxExtension = 6;

std::string_view strip(std::string_view s, std::string_view leading, std::string_view trailing) {
  while (!s.empty() && leading.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && trailing.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

bool qualifies_as_protected(std::string_view piece) {
  return (piece.find('/') != std::string_view::npos || piece.find('.') != std::string_view::npos) &&
         piece.size() >= kMinProtected && !piece.starts_with("http");
}

bool qualifies_as_artifact(std::string_view piece) {
  const size_t dot = piece.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = piece.substr(dot + 1);
  return extension.size() >= kMinExtension && extension.size() <= kMaxExtension &&
         std::all_of(extension.begin(), extension.end(), [](char c) { return text::is_ascii_alnum(c); }) &&
         piece.find("..") == std::string_view::npos && piece.size() >= kMinArtifact &&
         !piece.starts_with("http");
}

// Each occurrence of each phrase in `lower` looks at the pieces after it for the first that qualifies.
template <typename Phrases, typename Pick>
void scan_after(std::string_view text, const Phrases& phrases, Pick pick, std::vector<std::string>& out) {
  const std::string lower = text::ascii_to_lower(text);
  for (std::string_view phrase : phrases) {
    for (size_t at = lower.find(phrase); at != std::string::npos;
         at = lower.find(phrase, at + phrase.size())) {
      if (auto found = pick(text.substr(at + phrase.size()))) out.emplace_back(*found);
    }
  }
}

}  // namespace

std::vector<std::string_view> split_pieces(std::string_view text, std::string_view also) {
  std::vector<std::string_view> pieces;
  size_t piece_start = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const char32_t c = text::decode(text, pos);
    if (text::is_whitespace(c) || (c < 0x80 && also.find(static_cast<char>(c)) != std::string_view::npos)) {
      pieces.push_back(text.substr(piece_start, at - piece_start));
      piece_start = pos;
    }
  }
  pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::vector<std::string> forbidden_candidates(std::string_view task) {
  std::vector<std::string> candidates;
  scan_after(
      task, kProtectedPhrases,
      [](std::string_view rest) -> std::optional<std::string_view> {
        const auto pieces = split_pieces(rest, ",;");
        for (size_t i = 0; i < pieces.size() && i < kProtectedPiecesSeen; ++i) {
          const std::string_view piece = strip(pieces[i], "`'\"(", "`'\").:");
          if (qualifies_as_protected(piece)) return piece;
        }
        return std::nullopt;
      },
      candidates);
  sort_unique(candidates);
  return candidates;
}

std::vector<std::string> required_artifacts(std::string_view task) {
  std::string sentences(task);
  for (std::string_view brk : kSentenceBreaks) {
    sentences = indexer::symbol_resolver::replace_with_char(sentences, brk, kBreak);
  }
  std::vector<std::string> artifacts;
  size_t start = 0;
  while (start <= sentences.size()) {
    size_t end = sentences.find(kBreak, start);
    if (end == std::string::npos) end = sentences.size();
    const std::string_view sentence = std::string_view(sentences).substr(start, end - start);
    scan_after(
        sentence, kOutputVerbs,
        [](std::string_view rest) -> std::optional<std::string_view> {
          const auto pieces = split_pieces(rest, ",;");
          for (size_t i = 0; i < pieces.size() && i < kArtifactPiecesSeen; ++i) {
            std::string_view piece = strip(pieces[i], "`'\"()", "`'\"()");
            piece = strip(piece, "", ".");
            piece = strip(piece, "", ":");
            if (qualifies_as_artifact(piece)) return piece;
          }
          return std::nullopt;
        },
        artifacts);
    start = end + 1;
  }
  sort_unique(artifacts);
  return artifacts;
}

}  // namespace zarn::verify
