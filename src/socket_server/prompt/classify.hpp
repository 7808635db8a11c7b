#pragma once
// The first, cheap step of the prompt hint: does a user's prompt name anything the index knows, a symbol or
// a file? It looks at no file contents and ranks nothing: at most 12 candidate words, each costing at most
// two one-row probes per served repository, so that it fits in a prompt hook's time budget. Read-only and
// stateless; any thread.

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

// The orientation text for a prompt that names nothing known.
inline constexpr std::string_view kNoMatchHint =
    "zarn: no known symbols/files are named in this task. If you need orientation, one "
    "run_pipeline({task: \"...\"}) call returns ranked pivot files with line ranges and blast radius before "
    "you start reading. Work methodically: confirm the root cause before expanding your search, and stop "
    "reading once it is confirmed.";

namespace prompt_class {
// The matched symbol words, then the matched file stems, each in prompt order.
struct Named {
  std::vector<std::string> names;
};
// Enough words and a readable index, but nothing matched.
struct NoMatch {};
// Too few words, or the primary index holds no symbol.
struct Skip {};
}  // namespace prompt_class

using PromptClass = std::variant<prompt_class::Named, prompt_class::NoMatch, prompt_class::Skip>;

// Whether a matched name is more than an ordinary word that happens to be a file's base name ("request" for
// request.py): a symbol with '_' or mixed case, or a path fragment. Only such a name shows by itself that a
// prompt is about the code.
bool names_identifier(const prompt_class::Named& named);

// Element 0 of `repos` is the primary repository. Never throws: an unreadable index is logged and its
// probes count as misses.
PromptClass classify_prompt(std::string_view prompt, std::span<const ServedRepo> repos);

}  // namespace zarn::socket_server
