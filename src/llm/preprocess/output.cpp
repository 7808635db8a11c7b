#include "llm/preprocess/output.hpp"

#include <vector>

#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/preprocess/log_target.hpp"
#include "llm/preprocess/refs.hpp"
#include "parser/lines.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

constexpr std::string_view kCtxTag = "ctx:";
constexpr std::string_view kHintTag = "hint:";
constexpr size_t kMinCtxBodyBytes = 10;

bool is_hint_line(std::string_view line) {
  return text::to_lower(text::trim_start(line)).starts_with(kHintTag);
}

bool has_valid_ref(const PreprocessContext& context, const std::vector<CodeRef>& refs) {
  for (const CodeRef& ref : refs) {
    if (is_named(ref) && ref_is_valid(context, ref)) return true;
  }
  return false;
}

// Leftovers of empty list fields that models write.
std::string clean_kept_line(std::string_view line) {
  std::string cleaned = text::replace_all(line, "test: ;", "");
  cleaned = text::replace_all(cleaned, "test:  ", "");
  cleaned = text::replace_all(cleaned, ";;", ";");
  return std::string(text::trim(cleaned));
}

// The line from the tag's first occurrence on, when it holds the tag.
std::optional<std::string_view> tagged_part(std::string_view line, std::string_view tag) {
  const size_t at = line.find(tag);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at);
}

std::string_view ctx_body(std::string_view ctx) {
  while (ctx.starts_with(kCtxTag)) ctx.remove_prefix(kCtxTag.size());
  return text::trim(ctx);
}

}  // namespace

std::string hallucination_filter(const PreprocessContext& context, std::string_view loop_text) {
  std::vector<std::string> kept;
  std::optional<std::string_view> hint;
  for (std::string_view line : parser::split_lines(loop_text)) {
    if (text::trim(line).empty()) continue;
    const std::vector<CodeRef> refs = extract_refs(line);
    if (!has_named_ref(refs)) {
      if (is_hint_line(line)) {
        hint = line;
      } else {
        log::debug(kLogTarget, "hallucination filter dropped prose-only line: {}", line);
      }
      continue;
    }
    if (!has_valid_ref(context, refs)) {
      log::debug(kLogTarget, "hallucination filter dropped line (no valid refs): {}", line);
      continue;
    }
    std::string cleaned = clean_kept_line(line);
    if (!cleaned.empty()) kept.push_back(std::move(cleaned));
  }
  if (!kept.empty() && hint) kept.emplace_back(*hint);
  std::string filtered = text::join(kept, "\n");
  log::info(kLogTarget, "hallucination filter output ({} bytes): {}", filtered.size(),
            text::truncate_bytes(filtered, kQuotedOutputBytes));
  return filtered;
}

std::optional<PreprocessResult> select_output(std::string_view filtered) {
  if (text::trim(filtered).empty()) {
    log::info(kLogTarget, "hallucination filter dropped everything");
    return std::nullopt;
  }
  const std::string untagged = remove_chat_tags(filtered);
  std::optional<std::string_view> ctx;
  std::optional<std::string_view> hint;
  for (std::string_view raw : parser::split_lines(untagged)) {
    const std::string_view line = text::trim(raw);
    if (!ctx && (ctx = tagged_part(line, kCtxTag))) continue;
    if (!hint) hint = tagged_part(line, kHintTag);
  }
  if (!ctx) return std::nullopt;
  const std::string_view body = ctx_body(*ctx);
  if (body.size() < kMinCtxBodyBytes) {
    log::info(kLogTarget, "final ctx too short ({} chars), dropping", body.size());
    return std::nullopt;
  }
  if (!has_named_ref(extract_refs(*ctx))) {
    log::info(kLogTarget, "final ctx has no File/Fqn ref, dropping");
    return std::nullopt;
  }
  return PreprocessResult{.ctx = std::string(*ctx), .hint = hint ? std::string(*hint) : std::string()};
}

}  // namespace zarn::prose_compress::llm::preprocess
