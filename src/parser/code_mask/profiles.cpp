#include <utility>

#include "parser/code_mask/profile.hpp"

namespace zarn::parser::code_mask {
namespace {

using enum InterpolationStyle;

constexpr MaskProfile kC{
    .line_comments = {"//"}, .block_open = "/*", .block_close = "*/", .single_quotes = true};
constexpr MaskProfile kRust{
    .line_comments = {"//"}, .block_open = "/*", .block_close = "*/", .raw_strings = true};
constexpr MaskProfile kGo{.line_comments = {"//"},
                          .block_open = "/*",
                          .block_close = "*/",
                          .single_quotes = true,
                          .backticks = Backticks::Plain};
constexpr MaskProfile kScript{.line_comments = {"//"},
                              .block_open = "/*",
                              .block_close = "*/",
                              .single_quotes = true,
                              .backticks = Backticks::Interpolated,
                              .interpolation = DollarBrace,
                              .regex_literals = true};
constexpr MaskProfile kDollarTriple{.line_comments = {"//"},
                                    .block_open = "/*",
                                    .block_close = "*/",
                                    .triple_quotes = TripleQuotes::Both,
                                    .single_quotes = true,
                                    .interpolation = DollarBrace};
constexpr MaskProfile kSwift{.line_comments = {"//"},
                             .block_open = "/*",
                             .block_close = "*/",
                             .triple_quotes = TripleQuotes::DoubleOnly,
                             .interpolation = BackslashParen};
constexpr MaskProfile kCSharp{.line_comments = {"//"},
                              .block_open = "/*",
                              .block_close = "*/",
                              .triple_quotes = TripleQuotes::Both,
                              .single_quotes = true,
                              .interpolation = DollarPrefixBrace,
                              .verbatim_strings = true};
constexpr MaskProfile kFSharp{.line_comments = {"//"},
                              .block_open = "(*",
                              .block_close = "*)",
                              .triple_quotes = TripleQuotes::DoubleOnly};
constexpr MaskProfile kPhp{
    .line_comments = {"//", "#"}, .block_open = "/*", .block_close = "*/", .single_quotes = true};
constexpr MaskProfile kHcl{.line_comments = {"//", "#"},
                           .block_open = "/*",
                           .block_close = "*/",
                           .single_quotes = true,
                           .interpolation = DollarBrace};
constexpr MaskProfile kSql{
    .line_comments = {"--"}, .block_open = "/*", .block_close = "*/", .single_quotes = true};
constexpr MaskProfile kLua{
    .line_comments = {"--"}, .block_open = "--[[", .block_close = "]]", .single_quotes = true};
constexpr MaskProfile kHaskell{.line_comments = {"--"}, .block_open = "{-", .block_close = "-}"};
constexpr MaskProfile kClojure{.line_comments = {";"}};
constexpr MaskProfile kHashSingle{.line_comments = {"#"}, .single_quotes = true};
constexpr MaskProfile kBash{.line_comments = {"#"}, .single_quotes = true, .backticks = Backticks::Plain};
constexpr MaskProfile kJulia{
    .line_comments = {"#"}, .triple_quotes = TripleQuotes::Both, .single_quotes = true};
constexpr MaskProfile kPython{.line_comments = {"#"},
                              .triple_quotes = TripleQuotes::Both,
                              .single_quotes = true,
                              .interpolation = FormatBrace};
constexpr MaskProfile kRuby{
    .line_comments = {"#"}, .single_quotes = true, .interpolation = HashBrace, .single_quotes_plain = true};
constexpr MaskProfile kPowerShell{
    .line_comments = {"#"}, .block_open = "<#", .block_close = "#>", .single_quotes = true};
constexpr MaskProfile kOCaml{.block_open = "(*", .block_close = "*)"};

constexpr std::array<std::pair<std::string_view, MaskProfile>, 33> kProfiles{{
    {"c", kC},
    {"cpp", kC},
    {"zig", kC},
    {"java", kC},
    {"objc", kC},
    {"rust", kRust},
    {"go", kGo},
    {"typescript", kScript},
    {"javascript", kScript},
    {"vue", kScript},
    {"svelte", kScript},
    {"astro", kScript},
    {"dart", kDollarTriple},
    {"scala", kDollarTriple},
    {"kotlin", kDollarTriple},
    {"groovy", kDollarTriple},
    {"swift", kSwift},
    {"csharp", kCSharp},
    {"fsharp", kFSharp},
    {"php", kPhp},
    {"hcl", kHcl},
    {"sql", kSql},
    {"lua", kLua},
    {"haskell", kHaskell},
    {"clojure", kClojure},
    {"r", kHashSingle},
    {"bash", kBash},
    {"julia", kJulia},
    {"python", kPython},
    {"ruby", kRuby},
    {"elixir", kRuby},
    {"powershell", kPowerShell},
    {"ocaml", kOCaml},
}};

}  // namespace

std::optional<MaskProfile> mask_profile(std::string_view language) {
  for (const auto& [name, profile] : kProfiles) {
    if (name == language) return profile;
  }
  return std::nullopt;
}

}  // namespace zarn::parser::code_mask
