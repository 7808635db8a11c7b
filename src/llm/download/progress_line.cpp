#include <fmt/core.h>

#include <charconv>
#include <cstdio>

#include "base/text.hpp"
#include "llm/download.hpp"

namespace zarn::progress {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr std::string_view kMarker = "##zarn-progress##";

}  // namespace

void emit_progress(std::string_view step, uint32_t percent, uint64_t bytes_done, uint64_t bytes_total,
                   std::string_view message) {
  std::string quoted(message);
  for (char& c : quoted) {
    if (c == '"') c = '\'';
  }
  fmt::print(stdout,
             "{}{{\"step\":\"{}\",\"percent\":{},\"bytes_done\":{},\"bytes_total\":{},\"message\":\"{}\"}}\n",
             kMarker, step, percent, bytes_done, bytes_total, quoted);
  std::fflush(stdout);
}

std::string format_size(uint64_t bytes) {
  if (bytes <= kGiB) return fmt::format("{} MB", bytes / kMiB);
  return fmt::format("{:.1f} GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
}

std::optional<uint64_t> content_range_total(std::string_view value) {
  const size_t slash = value.rfind('/');
  std::string_view total = text::trim(slash == std::string_view::npos ? value : value.substr(slash + 1));
  if (total.starts_with('+')) total.remove_prefix(1);
  if (total.empty()) return std::nullopt;
  uint64_t number = 0;
  const auto [end, ec] = std::from_chars(total.data(), total.data() + total.size(), number);
  if (ec != std::errc() || end != total.data() + total.size()) return std::nullopt;
  return number;
}

fs::path partial_path(const fs::path& destination) {
  return fs::path(destination).replace_extension(".part");
}

fs::path tag_path(const fs::path& destination) {
  return fs::path(destination).replace_extension(".part.etag");
}

}  // namespace zarn::progress
