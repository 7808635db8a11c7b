#include "lsp/servers.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/text.hpp"

namespace zarn::lsp {
namespace {

using Words = std::span<const std::string_view>;

constexpr std::array<std::string_view, 0> kNone{};
constexpr std::array<std::string_view, 1> kStdio{"--stdio"};
constexpr std::array<std::string_view, 1> kBackgroundIndex{"--background-index"};
constexpr std::array<std::string_view, 1> kLanguageServer{"language-server"};
constexpr std::array<std::string_view, 1> kLsp{"--lsp"};

constexpr std::array<std::string_view, 1> kCsharp{"cs"};
constexpr std::array<std::string_view, 6> kTypescript{"ts", "tsx", "js", "jsx", "mjs", "cjs"};
constexpr std::array<std::string_view, 2> kPython{"py", "pyi"};
constexpr std::array<std::string_view, 1> kGo{"go"};
constexpr std::array<std::string_view, 1> kRust{"rs"};
constexpr std::array<std::string_view, 9> kCpp{"c", "h", "cc", "cpp", "cxx", "hpp", "hh", "m", "mm"};
constexpr std::array<std::string_view, 1> kJava{"java"};
constexpr std::array<std::string_view, 2> kKotlin{"kt", "kts"};
constexpr std::array<std::string_view, 3> kScala{"scala", "sbt", "sc"};
constexpr std::array<std::string_view, 1> kSwift{"swift"};
constexpr std::array<std::string_view, 1> kPhp{"php"};
constexpr std::array<std::string_view, 1> kRuby{"rb"};
constexpr std::array<std::string_view, 1> kLua{"lua"};
constexpr std::array<std::string_view, 1> kDart{"dart"};
constexpr std::array<std::string_view, 4> kClojure{"clj", "cljs", "cljc", "edn"};
constexpr std::array<std::string_view, 2> kHaskell{"hs", "lhs"};
constexpr std::array<std::string_view, 2> kElixir{"ex", "exs"};
constexpr std::array<std::string_view, 2> kOcaml{"ml", "mli"};
constexpr std::array<std::string_view, 3> kFsharp{"fs", "fsi", "fsx"};
constexpr std::array<std::string_view, 1> kZig{"zig"};

constexpr LspServerSpec row(std::string_view language, std::string_view command, Words args,
                            Words extensions) {
  return {language, language, command, args, extensions};
}

constexpr std::array kServers{
    row("csharp", "csharp-ls", kNone, kCsharp),
    row("typescript", "typescript-language-server", kStdio, kTypescript),
    row("python", "pyright-langserver", kStdio, kPython),
    row("go", "gopls", kNone, kGo),
    row("rust", "rust-analyzer", kNone, kRust),
    row("cpp", "clangd", kBackgroundIndex, kCpp),
    row("java", "jdtls", kNone, kJava),
    row("kotlin", "kotlin-language-server", kNone, kKotlin),
    row("scala", "metals", kNone, kScala),
    row("swift", "sourcekit-lsp", kNone, kSwift),
    row("php", "intelephense", kStdio, kPhp),
    row("ruby", "ruby-lsp", kNone, kRuby),
    row("lua", "lua-language-server", kNone, kLua),
    row("dart", "dart", kLanguageServer, kDart),
    row("clojure", "clojure-lsp", kNone, kClojure),
    row("haskell", "haskell-language-server-wrapper", kLsp, kHaskell),
    row("elixir", "elixir-ls", kNone, kElixir),
    row("ocaml", "ocamllsp", kNone, kOcaml),
    row("fsharp", "fsautocomplete", kNone, kFsharp),
    row("zig", "zls", kNone, kZig),
};

}  // namespace

std::span<const LspServerSpec> server_table() {
  return kServers;
}

std::optional<std::string> file_extension(const fs::path& file) {
  const std::string name = file.filename().string();
  if (!text::is_valid_utf8(name)) return std::nullopt;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return text::to_lower(std::string_view(name).substr(dot + 1));
}

const LspServerSpec* server_for_file(const fs::path& file) {
  const std::optional<std::string> extension = file_extension(file);
  if (!extension) return nullptr;
  for (const LspServerSpec& spec : kServers) {
    if (std::ranges::find(spec.extensions, *extension) != spec.extensions.end()) return &spec;
  }
  return nullptr;
}

std::string_view document_language_id(const LspServerSpec& spec, const fs::path& file) {
  if (spec.language_id != "typescript") return spec.language_id;
  const std::optional<std::string> extension = file_extension(file);
  if (extension == "tsx") return "typescriptreact";
  if (extension == "jsx") return "javascriptreact";
  return spec.language_id;
}

bool answers_unopened(const LspServerSpec& spec) {
  return spec.language_id == "go";
}

bool finds_items_by_place(const LspServerSpec& spec) {
  return spec.language_id == "go";
}

}  // namespace zarn::lsp
