// Line and name helpers of the renderers.

#include "base/text.hpp"
#include "mcp/pipeline/sections.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr size_t kPreviewChars = 60;

}  // namespace

std::string_view first_line_preview(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return text::truncate_chars(text::trim(line), kPreviewChars);
}

std::string_view short_name(std::string_view name) {
  if (const size_t members = name.rfind("::"); members != std::string_view::npos) {
    return name.substr(members + 2);
  }
  return name.substr(name.rfind('/') + 1);  // npos + 1 is 0
}

}  // namespace zarn::mcp::pipeline
