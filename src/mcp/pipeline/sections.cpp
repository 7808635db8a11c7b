#include "mcp/pipeline/sections.hpp"

#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kSectionHead = "## ";

std::string heading_line(std::string_view name) {
  std::string line(kSectionHead);
  line.append(name);
  line += '\n';
  return line;
}

}  // namespace

bool has_section(std::string_view text, std::string_view name) {
  return OutsideCode(text).find_line(heading_line(name)) != kNone;
}

std::string remove_section(std::string_view text, std::string_view name) {
  const OutsideCode outside(text);
  const std::string heading = heading_line(name);
  const size_t start = outside.find_line(heading);
  if (start == kNone) return std::string(text);
  const size_t end = outside.find_line(kSectionHead, start + heading.size());
  std::string out(text.substr(0, start));
  if (end != kNone) out.append(text.substr(end));
  return out;
}

std::string insert_before_truncation_notice(std::string_view text, std::string_view insertion) {
  const size_t notice = OutsideCode(text).find_line(kTruncationNotice);
  std::string out;
  out.reserve(text.size() + insertion.size());
  if (notice == kNone) {
    out.append(text).append(insertion);
  } else {
    out.append(text.substr(0, notice)).append(insertion).append(text.substr(notice));
  }
  return out;
}

}  // namespace zarn::mcp::pipeline
