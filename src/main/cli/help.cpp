#include "main/cli/help.hpp"

#include <fmt/core.h>

#include <utility>
#include <vector>

#include "base/text.hpp"

namespace zarn::main::cli {
namespace {

constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";

bool is_option(const ArgSpec& arg) {
  return arg.kind == ArgKind::flag || arg.kind == ArgKind::option || arg.kind == ArgKind::repeated;
}

std::string option_name(std::string_view id) {
  return "--" + text::replace_all(id, "_", "-");
}

std::string value_name(std::string_view id) {
  if (id.starts_with('_')) id.remove_prefix(1);
  std::string name;
  for (char c : id) name += text::ascii_upper(c);
  return name;
}

// Two columns: names padded to the widest, then the description.
using Rows = std::vector<std::pair<std::string, std::string>>;
void append_section(std::string& out, std::string_view title, const Rows& rows) {
  if (rows.empty()) return;
  size_t width = 0;
  for (const auto& [left, right] : rows) width = std::max(width, text::char_count(left));
  out += fmt::format("\n{}:\n", title);
  for (const auto& [left, right] : rows) {
    if (right.empty()) {
      out += left + "\n";
    } else {
      out += left + std::string(width - text::char_count(left) + 2, ' ') + right + "\n";
    }
  }
}

std::string describe(const ArgSpec& arg) {
  std::string out(arg.help);
  if (!arg.env.empty()) out += fmt::format("{}[env: {}]", out.empty() ? "" : " ", arg.env);
  if (arg.fallback) out += fmt::format("{}[default: {}]", out.empty() ? "" : " ", *arg.fallback);
  return out;
}

}  // namespace

std::string display(const ArgSpec& arg) {
  switch (arg.kind) {
    case ArgKind::flag:
      return option_name(arg.id);
    case ArgKind::option:
    case ArgKind::repeated:
      return fmt::format("{} <{}>", option_name(arg.id), value_name(arg.id));
    case ArgKind::positional:
      return arg.required ? fmt::format("<{}>", value_name(arg.id)) : fmt::format("[{}]", value_name(arg.id));
    case ArgKind::positionals:
      return fmt::format("<{}>...", value_name(arg.id));
    case ArgKind::rest:
      return fmt::format("[{}]...", value_name(arg.id));
  }
  return {};
}

std::string usage(const CommandSpec& spec, std::string_view path) {
  std::string out(path);
  bool optional_options = false;
  for (const ArgSpec& arg : spec.args) optional_options |= is_option(arg) && !arg.required;
  if (optional_options) out += " [OPTIONS]";
  for (const ArgSpec& arg : spec.args) {
    if (arg.required && is_option(arg)) out += " " + display(arg);
  }
  for (const ArgSpec& arg : spec.args) {
    if (!is_option(arg)) out += " " + display(arg);
  }
  if (!spec.commands.empty()) out += " <COMMAND>";
  return out;
}

std::string help_page(const CommandSpec& spec, std::string_view path, bool top, bool detailed) {
  std::string out;
  if (!spec.text.about.empty()) {
    out = fmt::format("{}{}\n\n", spec.text.about, detailed ? spec.text.details : "");
  }
  out += fmt::format("Usage: {}\n", usage(spec, path));

  Rows commands;
  for (const CommandSpec& command : spec.commands) {
    if (!command.text.hidden) commands.emplace_back("  " + std::string(command.name), command.text.about);
  }
  if (!spec.commands.empty()) commands.emplace_back("  help", kHelpCommandAbout);
  append_section(out, "Commands", commands);

  Rows positionals;
  Rows options;
  for (const ArgSpec& arg : spec.args) {
    if (is_option(arg)) {
      options.emplace_back("      " + display(arg), describe(arg));
    } else {
      positionals.emplace_back("  " + display(arg), describe(arg));
    }
  }
  bool more = !detailed && !spec.text.details.empty();
  options.emplace_back("  -h, --help", more ? "Print help (see more with '--help')" : "Print help");
  if (top) options.emplace_back("  -V, --version", "Print version");
  append_section(out, "Arguments", positionals);
  append_section(out, "Options", options);
  return out;
}

std::string error_page(const CommandSpec& spec, std::string_view path, std::string_view message,
                       std::string_view tip) {
  std::string out = fmt::format("error: {}\n\n", message);
  if (!tip.empty()) out += fmt::format("  tip: {}\n\n", tip);
  out += fmt::format("Usage: {}\n\nFor more information, try '--help'.\n", usage(spec, path));
  return out;
}

}  // namespace zarn::main::cli
