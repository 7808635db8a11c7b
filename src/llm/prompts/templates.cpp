#include <array>

#include "base/text.hpp"
#include "llm/prompts.hpp"

namespace zarn::prose_compress::llm::prompts {
namespace {

// Three worked examples, then the task's text after the last "Instruction: ".
constexpr std::string_view kConstraintPrompt =
    R"(Extract constraints from task instructions. Output one line per finding: FORBID <path> for anything that must not be changed, CREATE <path> for any file to be created or written. Copy paths exactly as written. If none, output NONE.

Instruction: Fix the parser. Whatever you do, keep away from config/secrets.env, and when done note it in LOG.md.
Answer:
FORBID config/secrets.env
CREATE LOG.md

Instruction: Speed up the loader. The cache/ folder is frozen, leave it be. Put your findings in a new file called notes/PERF.md.
Answer:
FORBID cache/
CREATE notes/PERF.md

Instruction: Bump the deps. The lockfile must stay exactly as it is, and don't go near the assets folder. Log the bumps in a line appended to HISTORY.txt.
Answer:
FORBID lockfile
FORBID assets
CREATE HISTORY.txt

Instruction: {}
Answer:)";

// Indexed by job kind, from 3.
constexpr uint8_t kFirstPromptKind = 3;
constexpr std::array<PromptJob, 7> kPromptJobs{{
    {"T4: {}\nA:", 8, AnswerForm::FirstWordLower},
    {kConstraintPrompt, 120, AnswerForm::Trimmed},
    {"T5: {}\nA:", 40, AnswerForm::TrimmedNoDots},
    {"T6:\n{}\nA:", 128, AnswerForm::Trimmed},
    {"T7:\nQ: {}\nC:\n{}\nA:", 32, AnswerForm::Trimmed},
    {"T8:\n{}\nA:", 128, AnswerForm::Trimmed},
    {"T9:\n{}\nA:", 64, AnswerForm::Trimmed},
}};

struct TurnPrompt {
  std::string_view intent;
  std::string_view template_text;
};
constexpr std::array<TurnPrompt, 3> kTurnPrompts{{
    {"debug", "T3D:{}\nS:{}\nT:{}\nO:{}\nA:"},
    {"modify", "T3M:{}\nS:{}\nT:{}\nO:{}\nA:"},
    {"refactor", "T3R:{}\nS:{}\nT:{}\nO:{}\nA:"},
}};
constexpr std::string_view kExploreTurnPrompt = "T3E:{}\nS:{}\nT:{}\nO:{}\nA:";

std::string_view trim_trailing(std::string_view s, char c) {
  while (s.ends_with(c)) s.remove_suffix(1);
  return s;
}

}  // namespace

const PromptJob* prompt_job(uint8_t kind) {
  const size_t index = static_cast<size_t>(kind) - kFirstPromptKind;
  if (kind < kFirstPromptKind || index >= kPromptJobs.size()) return nullptr;
  return &kPromptJobs[index];
}

std::string fill(std::string_view template_text, std::initializer_list<std::string_view> arguments) {
  constexpr std::string_view kSlot = "{}";
  std::string out;
  auto next = arguments.begin();
  size_t at = 0;
  for (size_t slot = template_text.find(kSlot); slot != std::string_view::npos && next != arguments.end();
       slot = template_text.find(kSlot, at)) {
    out.append(template_text.substr(at, slot - at)).append(*next++);
    at = slot + kSlot.size();
  }
  return out.append(template_text.substr(at));
}

std::string reduce_answer(std::string_view answer, AnswerForm form) {
  const std::string_view trimmed = text::trim(answer);
  switch (form) {
    case AnswerForm::Trimmed:
      return std::string(trimmed);
    case AnswerForm::TrimmedNoDots:
      return std::string(trim_trailing(trimmed, '.'));
    case AnswerForm::FirstWordLower: {
      const std::string lower = text::to_lower(trimmed);
      const auto words = text::split_whitespace(trim_trailing(trim_trailing(lower, '.'), ','));
      return words.empty() ? std::string() : std::string(words.front());
    }
  }
  return std::string(trimmed);
}

std::string_view agentic_turn_prompt(std::string_view intent) {
  for (const auto& turn : kTurnPrompts) {
    if (turn.intent == intent) return turn.template_text;
  }
  return kExploreTurnPrompt;
}

}  // namespace zarn::prose_compress::llm::prompts
