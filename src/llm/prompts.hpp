#pragma once
// The texts the system sends to a language model and the cleaning of what comes back. Models are small and
// answer in a few tokens after a short tag; whatever they answer is untrusted text. Pure functions and
// constants: any thread may use them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zarn::prose_compress::llm::prompts {

// A Markdown code fence (backticks, or tildes) that a model wrapped around its answer removed, with the
// opening line that carries its language tag; any other text comes back unchanged.
std::string strip_code_fences(std::string_view answer);

}  // namespace zarn::prose_compress::llm::prompts

namespace zarn::prose_compress::llm::prompts {

// How a worker job reduces a present answer to what its caller expects.
enum class AnswerForm : uint8_t {
  Trimmed,         // white space at both ends removed
  TrimmedNoDots,   // and trailing full stops
  FirstWordLower,  // lower-cased, trailing full stops then commas removed, first word only
};

// One prompt job of the worker: its template ("{}" marks each argument, inserted verbatim), its token
// limit and the reduction of its answer.
struct PromptJob {
  std::string_view template_text;
  uint64_t max_tokens;
  AnswerForm form;
};

// The worker's prompt job for kind `kind` (3 to 9 of `LlmJobKind`); none for any other kind.
const PromptJob* prompt_job(uint8_t kind);

// `template_text` with each "{}" replaced, in order, by the next argument.
std::string fill(std::string_view template_text, std::initializer_list<std::string_view> arguments);

std::string reduce_answer(std::string_view answer, AnswerForm form);

// Sent by other callers straight to the back end.
inline constexpr std::string_view kIntentPrompt = "T4: {}\nA:";
inline constexpr std::string_view kClassifyPrompt = "CLASSIFY: {}\nA:";
inline constexpr std::string_view kCompressPrompt = "TEXT:\n{}\nCOMPRESSED:";
// The agentic loop's turn prompt for an intent ("debug", "modify", "refactor", any other): the arguments are
// the turn number, the state line, the task and the observation.
std::string_view agentic_turn_prompt(std::string_view intent);

}  // namespace zarn::prose_compress::llm::prompts
