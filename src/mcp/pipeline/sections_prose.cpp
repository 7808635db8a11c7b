// The requested prose level applied to a finished answer.

#include <algorithm>

#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/sections_fences.hpp"
#include "prose_compress/rules.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr std::string_view kTerseHeader =
    "> caveman mode: terse. drop filler/articles. fragments OK. code/URL/path exact.\n\n";
constexpr uint64_t kBytesPerToken = 4;

// Each name, and its last part after ':' or '/', is kept as it stands. An empty name would keep every word.
std::vector<std::string> protected_terms(const std::vector<std::string>& names) {
  std::vector<std::string> terms;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    terms.push_back(name);
    const size_t cut = name.find_last_of(":/");
    if (cut != std::string::npos && cut + 1 < name.size()) terms.push_back(name.substr(cut + 1));
  }
  return terms;
}

}  // namespace

std::string apply_prose_level(std::string rendered, std::optional<std::string_view> prose_compression,
                              const std::vector<std::string>& keep_verbatim, uint64_t& tokens_used) {
  using prose_compress::ProseLevel;
  const ProseLevel level =
      prose_compression ? prose_compress::rules::parse_level(*prose_compression) : ProseLevel::Lite;
  if (level == ProseLevel::None) return rendered;

  close_open_fence(rendered);
  std::string compressed = prose_compress::rules::compress(
      rendered, {.preserve = protected_terms(keep_verbatim), .protect_keyword_lines = true, .level = level});
  if (compressed.size() < rendered.size()) {
    tokens_used -= std::min(tokens_used, (rendered.size() - compressed.size()) / kBytesPerToken);
  }
  if (level == ProseLevel::Lite) return compressed;
  std::string out(kTerseHeader);
  out += compressed;
  return out;
}

}  // namespace zarn::mcp::pipeline
