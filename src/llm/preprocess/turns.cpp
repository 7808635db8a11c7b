#include "llm/preprocess/turns.hpp"

#include <array>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "llm/preprocess/log_target.hpp"
#include "llm/preprocess/or_empty.hpp"
#include "llm/preprocess/refs.hpp"
#include "parser/lines.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

constexpr std::string_view kDoneTag = "D:";
constexpr std::string_view kCallTag = "C:";
constexpr std::string_view kCtxTag = "ctx:";
constexpr std::string_view kHintTag = "hint:";
// Enough found references make an answer without an action not worth salvaging.
constexpr size_t kEnoughFound = 3;

struct ToolLetter {
  char letter;
  Tool tool;
};
constexpr std::array<ToolLetter, 6> kToolLetters{{
    {'s', Tool::Search},
    {'c', Tool::Callers},
    {'e', Tool::Callees},
    {'l', Tool::Lookup},
    {'x', Tool::CoChange},
    {'i', Tool::Impact},
}};

std::optional<Tool> tool_of(std::string_view letter) {
  for (const ToolLetter& entry : kToolLetters) {
    if (letter.size() == 1 && letter[0] == entry.letter) return entry.tool;
  }
  return std::nullopt;
}

std::string_view strip_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

bool some_ref_is_valid(const PreprocessContext& context, std::string_view line) {
  for (const CodeRef& ref : extract_refs(line)) {
    if (is_named(ref) && ref_is_valid(context, ref)) return true;
  }
  return false;
}

// "ctx: " and the reference texts of `text` that the index confirms, as an fqn or else as a file.
std::optional<std::string> gathered_ctx_line(std::string_view text, const PreprocessContext& context) {
  std::vector<std::string> valid;
  for (std::string& ref_text : extract_ref_texts(text)) {
    if (ref_is_valid(context, FqnRef{ref_text}) || ref_is_valid(context, FileRef{ref_text})) {
      valid.push_back(std::move(ref_text));
    }
  }
  if (valid.empty()) return std::nullopt;
  log::info(kLogTarget, "v2: convert_done_to_ctx salvaged {} refs from unstructured Done", valid.size());
  return "ctx: " + text::join(valid, "; ");
}

}  // namespace

std::optional<TurnAction> parse_turn_answer(std::string_view answer) {
  for (std::string_view raw : parser::split_lines(answer)) {
    const std::string_view line = text::trim(raw);
    if (line.size() < 2) continue;
    if (line.starts_with(kDoneTag)) return Done{std::string(text::trim(line.substr(kDoneTag.size())))};
    if (!line.starts_with(kCallTag)) continue;
    const std::string_view rest = text::trim(line.substr(kCallTag.size()));
    if (rest.empty()) continue;
    size_t letter_end = 0;
    text::decode(rest, letter_end);
    const std::string_view argument = strip_quotes(text::trim(rest.substr(letter_end)));
    if (argument.empty()) continue;
    const auto tool = tool_of(rest.substr(0, letter_end));
    if (!tool) return std::nullopt;
    return ToolRequest{*tool, std::string(argument)};
  }
  return std::nullopt;
}

void collect_valid_refs(std::string_view text, const PreprocessContext& context,
                        std::vector<std::string>& found) {
  const db::GraphDb& index = *context.graph_db;
  for (std::string_view line : parser::split_lines(text)) {
    for (const CodeRef& ref : extract_refs(line)) {
      if (const auto* file = std::get_if<FileRef>(&ref)) {
        if (or_empty([&] { return db::file_is_known(index, file->path); })) add_found(found, file->path);
      } else if (const auto* fqn = std::get_if<FqnRef>(&ref)) {
        if (or_empty([&] { return db::get_node_by_fqn(index, fqn->name).has_value(); })) {
          add_found(found, fqn->name);
        }
      }
    }
  }
}

std::optional<std::string> convert_done_to_ctx(std::string_view text, const PreprocessContext& context) {
  std::optional<std::string> ctx;
  std::optional<std::string_view> hint;
  for (std::string_view raw : parser::split_lines(text)) {
    const std::string_view line = text::trim(raw);
    if (line.starts_with(kHintTag)) {
      hint = line;
    } else if (line.starts_with(kCtxTag)) {
      ctx = std::string(line);
    } else if (!line.empty() && !ctx && has_named_ref(extract_refs(line))) {
      ctx = "ctx: " + std::string(line);
    }
  }
  if (!ctx) ctx = gathered_ctx_line(text, context);
  if (!ctx || !some_ref_is_valid(context, *ctx)) return std::nullopt;
  if (hint) ctx->append("\n").append(*hint);
  return ctx;
}

std::optional<std::string> handle_unparseable(std::string_view answer, uint32_t turn,
                                              const PreprocessContext& context, AgenticState& state) {
  collect_valid_refs(answer, context, state.found);
  if (state.found.size() >= kEnoughFound) {
    log::info(kLogTarget, "v2: ignoring unparseable output at turn {} (state.found.len()={} >= 3)", turn,
              state.found.size());
  } else {
    if (has_named_ref(extract_refs(answer))) {
      if (auto ctx = convert_done_to_ctx(answer, context)) {
        log::info(kLogTarget, "v2: unparseable but has valid refs at turn {}", turn);
        return ctx;
      }
    }
    if (const auto texts = extract_ref_texts(answer); !texts.empty()) {
      if (auto ctx = convert_done_to_ctx("ctx: " + text::join(texts, "; "), context)) {
        log::info(kLogTarget, "v2: salvaged refs from garbage at turn {}", turn);
        return ctx;
      }
    }
  }
  log::info(kLogTarget, "v2: garbage output at turn {}, continuing", turn);
  return std::nullopt;
}

}  // namespace zarn::prose_compress::llm::preprocess
