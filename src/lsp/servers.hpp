#pragma once
// The language servers the bridge knows: one row a language, with the program to start and the file
// extensions that belong to it. A fixed table; any thread.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace zarn::lsp {

namespace fs = std::filesystem;

struct LspServerSpec {
  std::string_view language;     // names the row in log lines and in its `ZARN_LSP_<LANGUAGE>_CMD`
  std::string_view language_id;  // the protocol's identifier, and the `language` of every edge found
  std::string_view command;
  std::span<const std::string_view> args;
  std::span<const std::string_view> extensions;  // lower case, without the dot
};

std::span<const LspServerSpec> server_table();

// The lower-case text after the last "." of the file name; none for a name without one, a name whose only
// dot leads it, and a name that is not UTF-8.
std::optional<std::string> file_extension(const fs::path& file);
// The first row that lists the file's extension.
const LspServerSpec* server_for_file(const fs::path& file);
// The identifier a document is opened with: the row's, except that TSX and JSX files are the React
// dialects, which a TypeScript server reads with their markup.
std::string_view document_language_id(const LspServerSpec& spec, const fs::path& file);
// Whether the server answers about files it has not been sent, reading them from disk with their packages.
// The Go server does, and takes a file it is sent for an edit in progress: the file's package and every
// package that imports it are type-checked again at the next request, once for each file of a whole tree.
bool answers_unopened(const LspServerSpec& spec);
// Whether the server finds the callable of a call-hierarchy item from the item's place alone, the start of
// its name, so that an item built from a document symbol needs no request of its own. The Go server does.
bool finds_items_by_place(const LspServerSpec& spec);

}  // namespace zarn::lsp
