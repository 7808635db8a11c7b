#include "prose_compress/validate.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "prose_compress/detect.hpp"
#include "prose_compress/validate/content_words.hpp"
#include "prose_compress/validate/patterns.hpp"

namespace zarn::prose_compress::validate {
namespace {

// Above this share of bullets gained or lost, the structure probably changed.
constexpr float kMaxBulletChange = 0.15f;
// Dropped content words named in the error; the rest are counted.
constexpr size_t kNamedWords = 10;

std::vector<std::string_view> code_blocks(std::string_view text) {
  std::vector<std::string_view> blocks;
  for (const detect::Segment& segment : detect::split_literal_segments(text))
    if (segment.kind == detect::SegmentKind::CodeBlock)
      blocks.push_back(text.substr(segment.start, segment.end - segment.start));
  return blocks;
}

std::vector<std::string_view> distinct(std::vector<std::string_view> items) {
  std::ranges::sort(items);
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

// What `from` holds and `other` lacks; both sorted and distinct.
std::vector<std::string_view> missing(const std::vector<std::string_view>& from,
                                      const std::vector<std::string_view>& other) {
  std::vector<std::string_view> out;
  std::ranges::set_difference(from, other, std::back_inserter(out));
  return out;
}

// ["a", "b"], with quotes and backslashes escaped.
std::string quoted_list(const std::vector<std::string_view>& items) {
  std::string out = "[";
  for (std::string_view item : items) {
    if (out.size() > 1) out += ", ";
    out += '"';
    for (char c : item) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

void check_headings(std::string_view original, std::string_view compressed, ValidationResult& result) {
  const std::vector<Heading> before = find_headings(original), after = find_headings(compressed);
  if (before.size() != after.size())
    result.errors.push_back(fmt::format("Heading count mismatch: {} vs {}", before.size(), after.size()));
  if (before != after) result.warnings.emplace_back("Heading text/order changed");
}

void check_urls(std::string_view original, std::string_view compressed, ValidationResult& result) {
  const auto before = distinct(find_urls(original)), after = distinct(find_urls(compressed));
  if (before == after) return;
  result.errors.push_back(fmt::format("URL mismatch: lost={} added={}", quoted_list(missing(before, after)),
                                      quoted_list(missing(after, before))));
}

void check_paths(std::string_view original, std::string_view compressed, ValidationResult& result) {
  const auto before = distinct(find_paths(original)), after = distinct(find_paths(compressed));
  if (before == after) return;
  result.warnings.push_back(fmt::format("Path mismatch: lost={} added={}", missing(before, after).size(),
                                        missing(after, before).size()));
}

void check_content(std::string_view original, std::string_view compressed, ValidationResult& result) {
  const std::vector<std::string> dropped = dropped_content_words(original, compressed);
  if (dropped.empty()) return;
  const std::vector<std::string_view> named(dropped.begin(),
                                            dropped.begin() + std::min(dropped.size(), kNamedWords));
  std::string error = fmt::format("Content words dropped: {}", quoted_list(named));
  if (dropped.size() > named.size()) error += fmt::format(" and {} more", dropped.size() - named.size());
  result.errors.push_back(std::move(error));
}

void check_bullets(std::string_view original, std::string_view compressed, ValidationResult& result) {
  const size_t before = count_bullets(original), after = count_bullets(compressed);
  if (before == 0) return;
  const float change = static_cast<float>(before > after ? before - after : after - before);
  if (change / static_cast<float>(before) > kMaxBulletChange)
    result.warnings.push_back(fmt::format("Bullet count changed too much: {} -> {}", before, after));
}

}  // namespace

ValidationResult validate(std::string_view original, std::string_view compressed,
                          const std::vector<std::string>& preserved) {
  ValidationResult result;
  check_headings(original, compressed, result);
  if (code_blocks(original) != code_blocks(compressed))
    result.errors.emplace_back("Code blocks not preserved exactly");
  check_urls(original, compressed, result);
  check_paths(original, compressed, result);
  check_bullets(original, compressed, result);
  check_content(original, compressed, result);
  // A symbol the original never held cannot have been dropped by the compression.
  for (const std::string& symbol : preserved)
    if (!symbol.empty() && original.find(symbol) != original.npos &&
        compressed.find(symbol) == compressed.npos)
      result.errors.push_back(fmt::format("Preserved symbol dropped: {}", symbol));
  result.valid = result.errors.empty();
  return result;
}

}  // namespace zarn::prose_compress::validate
