#include <fmt/core.h>
#include <fmt/ranges.h>

#include <array>

#include "mcp/pipeline/output.hpp"
#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

struct Stage {
  std::string_view name;  // as the notice names it
  bool Shrink::*part;
};

// The shrink order: what costs the agent least goes first.
constexpr std::array<Stage, 5> kStages = {{
    {"memory compacted", &Shrink::compact_memory},
    {"supporting symbols", &Shrink::drop_supporting},
    {"flow", &Shrink::drop_flow},
    {"pivot bodies (heads kept)", &Shrink::minimize_pivots},
    {"impact details", &Shrink::drop_impact_details},
}};
constexpr std::string_view kCutStage = "the rest, cut at a line";

std::string notice(const std::vector<std::string_view>& gone, uint64_t max_tokens) {
  return fmt::format("\n{}\nLeft out to stay within {} tokens: {}.\n", kTruncationNotice, max_tokens,
                     fmt::join(gone, ", "));
}

bool fits(std::string_view text, uint64_t max_tokens) {
  return estimate_tokens(text) <= max_tokens;
}

// The longest run of whole lines that, with its fence closed and the notice after it, fits.
std::string cut_at_line(std::string text, std::string_view tail, uint64_t max_tokens) {
  const uint64_t room = max_tokens * 4;
  size_t end = room > tail.size() ? std::min<size_t>(text.size(), room - tail.size()) : 0;
  while (true) {
    const size_t line_end = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    std::string kept = line_end == std::string::npos ? std::string() : text.substr(0, line_end + 1);
    close_open_fence(kept);
    if (kept.empty() || fits(kept + std::string(tail), max_tokens)) return kept + std::string(tail);
    end = line_end;
  }
}

}  // namespace

std::string fit_answer(const Findings& findings, uint64_t max_tokens,
                       const std::optional<std::string>& prose_compression,
                       const std::vector<std::string>& keep_verbatim) {
  Shrink shrink;
  const auto render = [&] {
    std::string text = render_answer(findings, shrink);
    if (shrink.minimize_pivots) text = minimize_pivots(text);
    uint64_t tokens = estimate_tokens(text);
    return apply_prose_level(std::move(text), prose_compression, keep_verbatim, tokens);
  };
  std::string text = render();
  if (fits(text, max_tokens)) return text;
  std::vector<std::string_view> gone;
  for (const Stage& stage : kStages) {
    shrink.*stage.part = true;
    std::string shrunk = render();
    if (shrunk == text) continue;  // nothing of that kind to leave out
    gone.push_back(stage.name);
    text = std::move(shrunk);
    if (fits(text + notice(gone, max_tokens), max_tokens)) return text + notice(gone, max_tokens);
  }
  gone.push_back(kCutStage);
  return cut_at_line(std::move(text), notice(gone, max_tokens), max_tokens);
}

}  // namespace zarn::mcp::pipeline
