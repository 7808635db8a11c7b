#include "main/hooks/search_hook.hpp"

#include <algorithm>
#include <span>

#include "base/json.hpp"
#include "base/text.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/shell_words.hpp"
#include "platform/process.hpp"
#include "platform/user.hpp"
#include "utils/words.hpp"

namespace zarn::main::hooks {
namespace {

using Words = std::span<const std::string>;

// What the rewrite could not carry over: a redirection (an input one makes the search read that input, not
// the repository), a list or background job whose other commands would be skipped with the search, a
// substitution, and a line break or trailing backslash, after which the closing " ; }" would not close
// the group.
constexpr std::string_view kRefusedFragments[] = {">", "<", ";", "&", "`", "$(", "||", "\n", "\r"};
constexpr std::string_view kSearchPrograms[] = {"rg", "grep", "egrep"};
// The later stages of a pipeline that only read what the search prints, so that skipping the search
// skips nothing else.
constexpr std::string_view kReadingStages[] = {"head", "tail", "sort", "uniq", "cat"};
// Options of `sort` that write a file, run a program, read one or report through the exit status.
constexpr std::string_view kSortShortRefused = "ocCT";
constexpr std::string_view kSortLongRefused[] = {"--o", "--c", "--f", "--ra", "--t"};
// Options that turn a search around (lines or files without the pattern, or no pattern at all): the index's
// answer about the pattern would be the wrong answer.
constexpr std::string_view kInvertingShort = "vL";
constexpr std::string_view kInvertingLong[] = {"--invert-match", "--files-without-match", "--files"};
constexpr size_t kMinSymbolBytes = 3;
constexpr std::string_view kFallbackExecutable = "zarn-core";

template <typename Table>
bool is_one_of(std::string_view word, const Table& table) {
  return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

std::string_view program_name(std::string_view word) {
  const size_t slash = word.rfind('/');
  return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

bool refused_text(std::string_view command) {
  for (std::string_view fragment : kRefusedFragments) {
    if (command.find(fragment) != std::string_view::npos) return true;
  }
  return text::trim_end(command).ends_with('\\');
}

bool is_count(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool sort_option_refused(std::string_view option) {
  if (option.starts_with("--")) {
    return std::any_of(std::begin(kSortLongRefused), std::end(kSortLongRefused),
                       [&](std::string_view prefix) { return option.starts_with(prefix); });
  }
  return option.find_first_of(kSortShortRefused) != std::string_view::npos;
}

// A later stage that does nothing but filter the lines it reads: one of the reading programs, with only
// options and counts, none of which opens a file or changes the exit status.
bool is_reading_stage(Words stage) {
  if (stage.empty() || !is_one_of(program_name(stage[0]), kReadingStages)) return false;
  const bool sort = program_name(stage[0]) == "sort";
  return std::all_of(stage.begin() + 1, stage.end(), [&](const std::string& word) {
    if (word.starts_with('-')) return !(sort && sort_option_refused(word));
    return is_count(word);
  });
}

// The search's own words, before the first "|"; none when a later stage could be affected by skipping it.
std::optional<Words> search_stage(const std::vector<std::string>& words) {
  auto bar = std::find(words.begin(), words.end(), "|");
  const Words search(words.begin(), bar);
  while (bar != words.end()) {
    auto next = std::find(bar + 1, words.end(), "|");
    if (!is_reading_stage(Words(bar + 1, next))) return std::nullopt;
    bar = next;
  }
  return search;
}

bool is_symbol(std::string_view piece) {
  if (piece.size() < kMinSymbolBytes) return false;
  size_t pos = 0;
  const char32_t first = text::decode(piece, pos);
  if (first != '_' && !text::is_alphabetic(first)) return false;
  while (pos < piece.size()) {
    const char32_t c = text::decode(piece, pos);
    if (c != '_' && !text::is_alphanumeric(c)) return false;
  }
  return true;
}

// The identifiers of a basic-regular-expression alternation, each once; none when a piece is no identifier.
std::optional<std::vector<std::string>> pattern_symbols(std::string_view pattern) {
  constexpr std::string_view kAlternation = "\\|";
  std::vector<std::string> symbols;
  while (true) {
    const size_t bar = pattern.find(kAlternation);
    const std::string_view piece = pattern.substr(0, bar);
    if (!is_symbol(piece)) return std::nullopt;
    if (std::find(symbols.begin(), symbols.end(), piece) == symbols.end()) symbols.emplace_back(piece);
    if (bar == std::string_view::npos) return symbols;
    pattern.remove_prefix(bar + kAlternation.size());
  }
}

bool is_extension(std::string_view extension) {
  if (extension.empty()) return false;
  for (size_t pos = 0; pos < extension.size();) {
    if (!text::is_alphanumeric(text::decode(extension, pos))) return false;
  }
  return true;
}

// The file filters, read from the search's shell words, so that quotes group and are gone: the extensions
// of --include= and --glob=, and the last folder or file argument after the pattern.
void read_filters(Words words, SearchRequest& request) {
  bool pattern_seen = false;
  for (std::string_view word : words.subspan(1)) {
    if (word.starts_with("--include=") || word.starts_with("--glob=")) {
      const std::string_view value = word.substr(word.find('=') + 1);
      const size_t dot = value.rfind('.');
      const std::string_view extension = dot == std::string_view::npos ? value : value.substr(dot + 1);
      if (is_extension(extension)) request.extensions.emplace_back(extension);
    } else if (word.starts_with('-')) {
      continue;
    } else if (!pattern_seen) {
      pattern_seen = true;
    } else if (word != ".") {
      request.under = word;
    }
  }
}

// Whether the index knows every symbol: `answer --require-all` ends with 0 and says something.
bool index_answers(const std::string& executable, const SearchRequest& request) {
  platform::Command probe{.argv = {executable}};
  for (std::string& argument : answer_arguments(request)) probe.argv.push_back(std::move(argument));
  try {
    const platform::ProcessResult result = platform::run(probe, {.output_limit = 1});
    return result.success() && !result.out.empty();
  } catch (const std::exception&) {
    return false;
  }
}

void run_search_hook() {
  std::optional<Json> payload = read_hook_payload();
  if (!payload || !payload->is_object()) return;
  auto tool = payload->find("tool_name");
  if (tool == payload->end() || *tool != "Bash") return;
  std::string command;
  if (auto input = payload->find("tool_input"); input != payload->end() && input->is_object()) {
    if (auto text = input->find("command"); text != input->end() && text->is_string()) command = *text;
  }
  std::optional<SearchRequest> request = read_search_request(command);
  if (!request) return;
  std::optional<fs::path> self = platform::current_executable();
  const std::string executable = self ? self->string() : std::string(kFallbackExecutable);
  if (!index_answers(executable, *request)) return;
  pretool_hook_response("", Json{{"command", rewritten_search(*request, executable, command)}});
}

}  // namespace

std::optional<SearchRequest> read_search_request(std::string_view command) {
  if (refused_text(command)) return std::nullopt;
  const std::vector<std::string> words = split_shell_words(text::trim(command));
  if (words.empty()) return std::nullopt;
  for (const std::string& word : words) {
    if (word.starts_with('#')) return std::nullopt;  // a comment would swallow the closing " ; }"
  }
  std::optional<Words> search = search_stage(words);
  if (!search) return std::nullopt;
  const std::string_view program = program_name((*search)[0]);
  if (!is_one_of(program, kSearchPrograms)) return std::nullopt;

  bool recursive = program == "rg";
  std::optional<std::string_view> pattern;
  for (std::string_view word : search->subspan(1)) {
    if (word.starts_with("--")) {
      if (is_one_of(word, kInvertingLong)) return std::nullopt;
      continue;
    }
    if (word.starts_with('-')) {
      if (word.find_first_of(kInvertingShort) != std::string_view::npos) return std::nullopt;
      recursive = recursive || word.find_first_of("rR") != std::string_view::npos;
    } else if (!pattern) {
      pattern = word;
    } else if (word.starts_with('/') || word.starts_with('~')) {
      return std::nullopt;  // the index covers this repository only
    }
  }
  if (!recursive || !pattern) return std::nullopt;
  std::optional<std::vector<std::string>> symbols = pattern_symbols(*pattern);
  if (!symbols) return std::nullopt;
  SearchRequest request{.symbols = std::move(*symbols)};
  read_filters(*search, request);
  return request;
}

std::vector<std::string> answer_arguments(const SearchRequest& request) {
  std::vector<std::string> arguments{"answer", "--require-all"};
  arguments.insert(arguments.end(), request.symbols.begin(), request.symbols.end());
  for (const std::string& extension : request.extensions) {
    arguments.emplace_back("--ext");
    arguments.push_back(extension);
  }
  if (!request.under.empty()) {
    arguments.emplace_back("--under");
    arguments.push_back(request.under);
  }
  return arguments;
}

std::string rewritten_search(const SearchRequest& request, std::string_view executable,
                             std::string_view command) {
  std::string answer = utils::shell_quote(text::to_valid_utf8(executable)) + " answer --require-all";
  for (const std::string& symbol : request.symbols) answer += " " + utils::shell_quote(symbol);
  for (const std::string& extension : request.extensions) answer += " --ext " + utils::shell_quote(extension);
  if (!request.under.empty()) answer += " --under " + utils::shell_quote(request.under);
  return answer + " || { " + std::string(command) + " ; }";
}

int search_hook() {
  try {
    run_search_hook();
  } catch (const std::exception&) {
    // A hook never fails the command it runs before: the command then runs as written.
  }
  return 0;
}

}  // namespace zarn::main::hooks
