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

// A description column narrower than this goes below its names instead, from `kBelowIndent`.
constexpr size_t kNarrowestColumn = 24;
constexpr size_t kBelowIndent = 10;

// The words of `text` in lines of at most `width` columns, the first going on from column `column`, the
// others starting at `indent`.
std::string fill(std::string_view text, size_t column, size_t indent, size_t width) {
  std::string out;
  size_t at = column;
  bool line_empty = true;
  for (std::string_view word : text::split_whitespace(text)) {
    const size_t length = text::char_count(word);
    if (!line_empty && at + 1 + length > width) {
      out += "\n" + std::string(indent, ' ');
      at = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++at;
    }
    out += word;
    at += length;
    line_empty = false;
  }
  return out;
}

// Each line of a paragraph that is too long broken to fit, keeping its indentation.
std::string fit_paragraphs(std::string_view text, std::optional<size_t> width) {
  if (!width) return std::string(text);
  std::vector<std::string> lines;
  for (std::string_view line : text::split(text, '\n')) {
    if (text::char_count(line) <= *width) {
      lines.emplace_back(line);
      continue;
    }
    const size_t indent = line.size() - text::trim_start(line).size();
    lines.push_back(std::string(line.substr(0, indent)) +
                    fill(text::trim_start(line), indent, indent, *width));
  }
  return text::join(lines, "\n");
}

// Two columns: names padded to the widest, then the description.
using Rows = std::vector<std::pair<std::string, std::string>>;
void append_section(std::string& out, std::string_view title, const Rows& rows, std::optional<size_t> width) {
  if (rows.empty()) return;
  size_t names = 0;
  for (const auto& [left, right] : rows) names = std::max(names, text::char_count(left));
  const size_t column = names + 2;
  out += fmt::format("\n{}:\n", title);
  for (const auto& [left, right] : rows) {
    if (right.empty()) {
      out += left + "\n";
    } else if (!width || column + text::char_count(right) <= *width) {
      out += left + std::string(column - text::char_count(left), ' ') + right + "\n";
    } else if (column + kNarrowestColumn <= *width) {
      out += left + std::string(column - text::char_count(left), ' ') + fill(right, column, column, *width) +
             "\n";
    } else {
      const std::string indent(kBelowIndent, ' ');
      out += left + "\n" + indent + fill(right, kBelowIndent, kBelowIndent, *width) + "\n";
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

std::string help_page(const CommandSpec& spec, std::string_view path, bool top, bool detailed,
                      std::optional<size_t> width) {
  std::string out;
  if (!spec.text.about.empty()) {
    out = fit_paragraphs(fmt::format("{}{}", spec.text.about, detailed ? spec.text.details : ""), width) +
          "\n\n";
  }
  out += fmt::format("Usage: {}\n", usage(spec, path));

  Rows commands;
  for (const CommandSpec& command : spec.commands) {
    if (!command.text.hidden) commands.emplace_back("  " + std::string(command.name), command.text.about);
  }
  if (!spec.commands.empty()) commands.emplace_back("  help", kHelpCommandAbout);
  append_section(out, "Commands", commands, width);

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
  append_section(out, "Arguments", positionals, width);
  append_section(out, "Options", options, width);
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
