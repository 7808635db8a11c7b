#pragma once
// Parsing one file into its symbols: language from the path, decoding, then one of four routes (a grammar
// and its extractor, Markdown documents, JSON manifests, components with embedded script). The indexer and
// verification call it; the caller owns the result. No state is kept between calls, so files may be parsed
// on any number of threads at once.

#include <filesystem>
#include <string_view>

#include "parser/parse_result.hpp"

namespace zarn::parser {

// Reads the whole file and parses it; a read failure is "Cannot read file {path}" with the cause attached.
ParseResult parse_file(const std::filesystem::path& path, const std::filesystem::path& root);

// Parses bytes that need not be a file on disk. Throws "Unsupported language for file {path}", "Failed to
// set tree-sitter language" or "Failed to parse file"; malformed text and syntax errors are never errors.
ParseResult parse_source(std::string_view bytes, const std::filesystem::path& path,
                         const std::filesystem::path& root);

}  // namespace zarn::parser
