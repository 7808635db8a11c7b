#include "main/cli/parse.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "main/cli/help.hpp"
#include "main/cli/table.hpp"

namespace zarn::main::cli {
namespace {

using Words = std::span<const std::string_view>;
using Outcome = std::optional<Exit>;  // empty: the level parsed

constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 was detected in one or more arguments";

bool is_help(std::string_view word) {
  return word == "-h" || word == "--help";
}
bool looks_like_option(std::string_view word) {
  return word.size() > 1 && word.front() == '-';
}

// Shown in messages, which are UTF-8 even when a word is not.
std::string shown(std::string_view word) {
  return text::to_valid_utf8(word);
}

// Edits (one character added, dropped, changed, or two neighbours swapped) that turn `a` into `b`.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Most edits a typed name may be from a known one to be offered: one for short names, two otherwise.
size_t edits_allowed(std::string_view typed) {
  return typed.size() < 5 ? 1 : 2;
}

// The known name that `typed` most likely meant: the first that it begins, else the nearest within the
// edits allowed (the first of equals); none when nothing is close.
std::optional<std::string_view> similar_name(std::string_view typed,
                                             const std::vector<std::string_view>& known) {
  if (typed.empty()) return std::nullopt;
  for (std::string_view name : known) {
    if (name.starts_with(typed)) return name;
  }
  std::optional<std::string_view> best;
  size_t best_distance = edits_allowed(typed) + 1;
  for (std::string_view name : known) {
    const size_t distance = edit_distance(typed, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

bool is_option(const ArgSpec& arg) {
  return arg.kind == ArgKind::flag || arg.kind == ArgKind::option || arg.kind == ArgKind::repeated;
}

const CommandSpec* find_command(const CommandSpec& spec, std::string_view name) {
  for (const CommandSpec& command : spec.commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// One command's words: its options and positionals, then possibly a sub-command and its words.
class Level {
public:
  Level(const CommandSpec& spec, void* record, std::string path, const Environment& env,
        std::optional<size_t> width)
      : spec_(spec),
        record_(record),
        path_(std::move(path)),
        env_(env),
        width_(width),
        seen_(spec.args.size(), false) {}

  Outcome parse(Words words) {
    if (words.empty() && !spec_.commands.empty()) return Exit{2, {}, help(false)};
    bool options_ended = false;
    for (size_t i = 0; i < words.size(); ++i) {
      std::string_view word = words[i];
      const ArgSpec* next = next_positional();
      if (next && next->kind == ArgKind::rest) {
        if (i == 0 && is_help(word)) return Exit{0, help(word == "--help"), {}};
        for (std::string_view w : words.subspan(i)) next->store(record_, w);
        seen_[index(*next)] = true;
        break;
      }
      if (!options_ended) {
        if (word == "--") {
          options_ended = true;
          continue;
        }
        if (is_help(word)) return Exit{0, help(word == "--help"), {}};
        if (&spec_ == &program() && (word == "-V" || word == "--version")) {
          return Exit{0, fmt::format("{} {}\n", kProgramName, kVersion), {}};
        }
        if (word.starts_with("--")) {
          if (auto stop = option(words, i)) return stop;
          continue;
        }
        if (looks_like_option(word)) return unexpected(word);
      }
      if (!spec_.commands.empty()) {
        if (options_ended) return unexpected(word);
        return command(word, words.subspan(i + 1));
      }
      if (!next) return unexpected(word);
      if (auto stop = value(*next, word)) return stop;
    }
    if (auto stop = finish()) return stop;
    if (!spec_.commands.empty()) return error("a subcommand is required but one was not provided");
    return std::nullopt;
  }

private:
  size_t index(const ArgSpec& arg) const { return static_cast<size_t>(&arg - spec_.args.data()); }

  const ArgSpec* next_positional() const {
    for (const ArgSpec& arg : spec_.args) {
      bool positional =
          arg.kind == ArgKind::positional || arg.kind == ArgKind::positionals || arg.kind == ArgKind::rest;
      if (positional && (!seen_[index(arg)] || arg.kind != ArgKind::positional)) return &arg;
    }
    return nullptr;
  }

  std::string help(bool detailed) const {
    return help_page(spec_, path_, &spec_ == &program(), detailed, width_);
  }
  Exit error(std::string_view message, std::string_view tip = {}) const {
    return Exit{2, {}, error_page(spec_, path_, message, tip)};
  }
  Exit unexpected(std::string_view word) const {
    return error(fmt::format("unexpected argument '{}' found", shown(word)));
  }

  // `--name`, `--name=VALUE` or `--name VALUE` at `words[i]`; moves `i` past a value it takes.
  Outcome option(Words words, size_t& i) {
    std::string_view body = words[i].substr(2);
    size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    const ArgSpec* arg = nullptr;
    std::vector<std::string> names;
    for (const ArgSpec& a : spec_.args) {
      if (!is_option(a)) continue;
      names.push_back(text::replace_all(a.id, "_", "-"));
      if (names.back() == name) arg = &a;
    }
    if (!arg)
      return unknown_option(
          words[i].substr(0, equals == std::string_view::npos ? words[i].size() : equals + 2), name, names);
    if (seen_[index(*arg)] && arg->kind != ArgKind::repeated) {
      return error(fmt::format("the argument '{}' cannot be used multiple times", display(*arg)));
    }
    if (arg->kind == ArgKind::flag) {
      if (equals != std::string_view::npos) {
        return error(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                 shown(body.substr(equals + 1)), display(*arg)));
      }
      return value(*arg, {});
    }
    if (equals != std::string_view::npos) return value(*arg, body.substr(equals + 1));
    if (i + 1 < words.size() && !looks_like_option(words[i + 1])) return value(*arg, words[++i]);
    return error(fmt::format("a value is required for '{}' but none was supplied", display(*arg)));
  }

  Outcome value(const ArgSpec& arg, std::string_view word) {
    seen_[index(arg)] = true;
    if (arg.text && !text::is_valid_utf8(word)) return error(kInvalidUtf8);
    if (auto reason = arg.store(record_, word)) {
      return error(fmt::format("invalid value '{}' for '{}': {}", shown(word), display(arg), *reason));
    }
    return std::nullopt;
  }

  // Defaults and environment fallbacks of the arguments not given; then the required ones must be there.
  Outcome finish() {
    for (const ArgSpec& arg : spec_.args) {
      if (seen_[index(arg)]) continue;
      std::optional<std::string> from_env;
      if (!arg.env.empty()) from_env = env_(arg.env);
      if (from_env && !from_env->empty()) {
        if (auto stop = value(arg, *from_env)) return stop;
      } else if (arg.fallback) {
        if (auto stop = value(arg, *arg.fallback)) return stop;
      } else if (arg.required) {
        return error(fmt::format("the following required argument was not provided: {}", display(arg)));
      }
    }
    return std::nullopt;
  }

  Outcome command(std::string_view name, Words rest) {
    if (name == "help") return help_command(rest);
    const CommandSpec* child = find_command(spec_, name);
    if (!child) return unknown_command(name);
    if (auto stop = finish()) return stop;
    return Level(*child, child->enter(record_), path_ + " " + std::string(child->name), env_, width_)
        .parse(rest);
  }

  // `help [COMMAND]...`: the detailed help of the command that the names lead to.
  Outcome help_command(Words names) const {
    const CommandSpec* spec = &spec_;
    std::string path = path_;
    for (std::string_view name : names) {
      const CommandSpec* child = find_command(*spec, name);
      if (!child) return Level(*spec, nullptr, path, env_, width_).unknown_command(name);
      spec = child;
      path += " " + std::string(child->name);
    }
    return Exit{0, help_page(*spec, path, spec == &program(), true, width_), {}};
  }

  Exit unknown_command(std::string_view name) const {
    std::vector<std::string_view> names;
    for (const CommandSpec& command : spec_.commands) {
      if (!command.text.hidden) names.push_back(command.name);
    }
    const std::optional<std::string_view> similar = similar_name(name, names);
    return error(fmt::format("the subcommand '{}' wasn't recognized", shown(name)),
                 similar ? fmt::format("a similar subcommand exists: '{}'", *similar) : "");
  }

  // `word` as typed (up to its "="), `name` without its dashes, `names` those of this level's options.
  Exit unknown_option(std::string_view word, std::string_view name,
                      const std::vector<std::string>& names) const {
    const std::optional<std::string_view> similar =
        similar_name(name, std::vector<std::string_view>(names.begin(), names.end()));
    return error(fmt::format("unexpected argument '{}' found", shown(word)),
                 similar ? fmt::format("a similar argument exists: '--{}'", *similar) : "");
  }

  const CommandSpec& spec_;
  void* record_;
  std::string path_;
  const Environment& env_;
  std::optional<size_t> width_;
  std::vector<bool> seen_;
};

}  // namespace

std::variant<Cli, Exit> parse(std::span<const std::string_view> args, const Environment& env,
                              std::optional<size_t> help_width) {
  Cli cli;
  if (auto stop = Level(program(), &cli, std::string(kProgramName), env, help_width).parse(args))
    return *std::move(stop);
  return cli;
}

}  // namespace zarn::main::cli
