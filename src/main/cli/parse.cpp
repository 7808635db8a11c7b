#include "main/cli/parse.hpp"

#include <fmt/core.h>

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

const CommandSpec* find_command(const CommandSpec& spec, std::string_view name) {
  for (const CommandSpec& command : spec.commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// One command's words: its options and positionals, then possibly a sub-command and its words.
class Level {
public:
  Level(const CommandSpec& spec, void* record, std::string path, const Environment& env)
      : spec_(spec), record_(record), path_(std::move(path)), env_(env), seen_(spec.args.size(), false) {}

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

  std::string help(bool detailed) const { return help_page(spec_, path_, &spec_ == &program(), detailed); }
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
    for (const ArgSpec& a : spec_.args) {
      if (a.kind != ArgKind::flag && a.kind != ArgKind::option && a.kind != ArgKind::repeated) continue;
      if (text::replace_all(a.id, "_", "-") == name) arg = &a;
    }
    if (!arg)
      return unexpected(words[i].substr(0, equals == std::string_view::npos ? words[i].size() : equals + 2));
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
        return error(fmt::format("the following required argument was not provided: {}", arg.id));
      }
    }
    return std::nullopt;
  }

  Outcome command(std::string_view name, Words rest) {
    if (name == "help") return help_command(rest);
    const CommandSpec* child = find_command(spec_, name);
    if (!child) return unknown_command(name);
    if (auto stop = finish()) return stop;
    return Level(*child, child->enter(record_), path_ + " " + std::string(child->name), env_).parse(rest);
  }

  // `help [COMMAND]...`: the detailed help of the command that the names lead to.
  Outcome help_command(Words names) const {
    const CommandSpec* spec = &spec_;
    std::string path = path_;
    for (std::string_view name : names) {
      const CommandSpec* child = find_command(*spec, name);
      if (!child) return Level(*spec, nullptr, path, env_).unknown_command(name);
      spec = child;
      path += " " + std::string(child->name);
    }
    return Exit{0, help_page(*spec, path, spec == &program(), true), {}};
  }

  Exit unknown_command(std::string_view name) const {
    std::string tip;
    for (const CommandSpec& command : spec_.commands) {
      if (!command.text.hidden && !name.empty() && command.name.starts_with(name)) {
        tip = fmt::format("a similar subcommand exists: '{}'", command.name);
        break;
      }
    }
    return error(fmt::format("the subcommand '{}' wasn't recognized", shown(name)), tip);
  }

  const CommandSpec& spec_;
  void* record_;
  std::string path_;
  const Environment& env_;
  std::vector<bool> seen_;
};

}  // namespace

std::variant<Cli, Exit> parse(std::span<const std::string_view> args, const Environment& env) {
  Cli cli;
  if (auto stop = Level(program(), &cli, std::string(kProgramName), env).parse(args)) return *std::move(stop);
  return cli;
}

}  // namespace zarn::main::cli
