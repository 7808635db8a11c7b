// The agent-memory section of the pipeline and capsule answers.

#include <algorithm>

#include "base/text.hpp"
#include "mcp/pipeline/sections.hpp"

namespace zarn::mcp::pipeline {
namespace {

// A content over the shape's limit shows this many bytes, whatever the limit.
constexpr size_t kCutBytes = 200;
// How many of its words name a long memory in the search that fetches it whole.
constexpr size_t kPreviewWords = 6;

std::string preview(std::string_view content) {
  std::vector<std::string_view> words = text::split_whitespace(content);
  if (words.size() > kPreviewWords) words.resize(kPreviewWords);
  std::string out;
  for (std::string_view word : words) {
    if (!out.empty()) out += ' ';
    out.append(word);
  }
  return text::replace_all(out, "\"", "'");
}

void append_content(std::string& out, std::string_view content, size_t limit) {
  if (content.size() <= limit) {
    out.append(content);
    return;
  }
  out.append(text::truncate_bytes(content, kCutBytes));
  out += "… [truncated — full text via run_pipeline({steps:[{tool:\"memory_search\",params:{query:\"";
  out += preview(content);
  out += "\"}}]})]";
}

}  // namespace

void render_memory_section(std::string& out, const std::vector<memory::MemoryHit>& hits,
                           const MemorySectionShape& shape) {
  if (hits.empty()) return;
  out.append("## ").append(shape.name) += '\n';
  const size_t shown = std::min(hits.size(), shape.max_hits);
  for (size_t i = 0; i < shown; ++i) {
    out += "- ";
    append_content(out, hits[i].content, shape.content_limit);
    if (hits[i].stale) out += " [STALE]";
    out += '\n';
  }
  if (hits.size() > shown) {
    out += "- … +" + std::to_string(hits.size() - shown) +
           " more memories (call search_memory with the same task to retrieve)\n";
  }
  out += '\n';
}

}  // namespace zarn::mcp::pipeline
