#include <optional>

#include "base/text.hpp"
#include "llm/prompts.hpp"

namespace zarn::prose_compress::llm::prompts {
namespace {

constexpr std::string_view kBacktickFence = "```";
constexpr std::string_view kTildeFence = "~~~";
constexpr std::string_view kMarkdownFence = "```markdown";

// What lies between the opening line of `fence` and the closing fence, when `t` is fenced that way.
std::optional<std::string> unfence(std::string_view t, std::string_view fence) {
  if (!t.starts_with(fence)) return std::nullopt;
  const size_t line_end = t.find('\n', fence.size());
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::string_view rest = t.substr(line_end + 1);
  if (rest.size() < fence.size() || !t.ends_with(fence)) return std::nullopt;
  return std::string(text::trim_end(rest.substr(0, rest.size() - fence.size())));
}

// A "markdown" fence may be followed directly by its content's line feeds, with no other tag text.
std::optional<std::string> unfence_markdown(std::string_view t) {
  if (!t.starts_with(kMarkdownFence)) return std::nullopt;
  std::string_view rest = t.substr(kMarkdownFence.size());
  while (rest.starts_with('\n')) rest.remove_prefix(1);
  if (rest.size() < kBacktickFence.size() || !t.ends_with(kBacktickFence)) return std::nullopt;
  return std::string(text::trim_end(rest.substr(0, rest.size() - kBacktickFence.size())));
}

}  // namespace

std::string strip_code_fences(std::string_view answer) {
  const std::string_view t = text::trim(answer);
  if (auto inner = unfence_markdown(t)) return *std::move(inner);
  if (auto inner = unfence(t, kBacktickFence)) return *std::move(inner);
  if (auto inner = unfence(t, kTildeFence)) return *std::move(inner);
  return std::string(answer);
}

}  // namespace zarn::prose_compress::llm::prompts
