#include <fmt/core.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "mcp/pipeline/output.hpp"
#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

struct Stage {
  std::string_view name;  // as the notice names it
  bool Shrink::*part;     // none for the supporting items, which go one at a time
};

// The shrink order: what costs the agent least goes first.
constexpr std::array<Stage, 5> kStages = {{
    {"memory compacted", &Shrink::compact_memory},
    {"supporting symbols", nullptr},
    {"flow", &Shrink::drop_flow},
    {"pivot bodies (heads kept)", &Shrink::minimize_pivots},
    {"impact details", &Shrink::drop_impact_details},
}};
constexpr std::string_view kCutStage = "the rest, cut at a line";
constexpr size_t kNamedFiles = 5;

// What the notice says of the supporting items past the first `kept`: how many, and the files to ask for.
std::string supporting_gone(const std::vector<capsule::CapsuleSupporting>& items, size_t kept) {
  std::vector<std::string_view> files;
  for (size_t i = kept; i < items.size() && files.size() < kNamedFiles; ++i) {
    if (std::find(files.begin(), files.end(), items[i].file_path) == files.end())
      files.push_back(items[i].file_path);
  }
  return fmt::format(
      "{} of {} supporting symbols, the least related (get_skeleton(\"FILE\") shows them: {}{})",
      items.size() - kept, items.size(), fmt::join(files, ", "),
      items.size() - kept > files.size() ? ", …" : "");
}

std::string notice(const std::vector<std::string>& gone, uint64_t max_tokens) {
  return fmt::format(
      "\n{}\nLeft out to stay within {} tokens: {}.\nAsk again with a larger max_tokens for all of "
      "it.\n",
      kTruncationNotice, max_tokens, fmt::join(gone, ", "));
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
  const std::vector<capsule::CapsuleSupporting>& items = findings.supporting;
  std::vector<std::string> gone;
  // The notice as it stands, with the supporting items past `kept` named once their stage has begun.
  const auto notice_for = [&](size_t kept) {
    std::vector<std::string> named = gone;
    const auto at = std::find(named.begin(), named.end(), kStages[1].name);
    if (at != named.end()) {
      if (kept < items.size()) {
        *at = supporting_gone(items, kept);
      } else {
        named.erase(at);  // a later stage made room for all of them
      }
    }
    return notice(named, max_tokens);
  };
  // The most supporting items that fit with the stages so far; their count grows with the answer's size.
  const auto fill = [&]() -> std::optional<std::string> {
    size_t low = 0, high = items.size();
    std::optional<std::string> best;
    while (low <= high) {
      const size_t mid = low + (high - low) / 2;
      shrink.supporting_kept = mid;
      std::string candidate = render() + notice_for(mid);
      if (!fits(candidate, max_tokens)) {
        if (mid == 0) break;
        high = mid - 1;
        continue;
      }
      best = std::move(candidate);
      low = mid + 1;
    }
    return best;
  };
  for (const Stage& stage : kStages) {
    if (stage.part) {
      shrink.*stage.part = true;
      std::string shrunk = render();
      if (shrunk == text) continue;  // nothing of that kind to leave out
      text = std::move(shrunk);
    } else if (items.empty()) {
      continue;
    } else {
      shrink.supporting_kept = 0;
    }
    gone.emplace_back(stage.name);
    if (shrink.supporting_kept) {
      if (std::optional<std::string> filled = fill()) return std::move(*filled);
      shrink.supporting_kept = 0;
      text = render();
    } else if (fits(text + notice_for(0), max_tokens)) {
      return text + notice_for(0);
    }
  }
  gone.emplace_back(kCutStage);
  return cut_at_line(std::move(text), notice_for(0), max_tokens);
}

}  // namespace zarn::mcp::pipeline
