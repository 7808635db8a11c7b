#pragma once
// The repository-relative form of a path that every Node's `file_path` and fqn start with, shared by the
// parser and the indexer so that both write the same text. Pure: any thread.

#include <filesystem>
#include <string>

namespace zarn::parser {

// `path` without the `root` prefix, compared component by component; a path outside the root stays whole.
// Bytes that are not valid UTF-8 become U+FFFD and every "\" becomes "/".
std::string relative_path(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace zarn::parser
