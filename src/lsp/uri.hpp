#pragma once
// File URIs and the fully qualified names of the index, as the language-server bridge turns a server's
// answers into edges. URIs are percent-encoded on the way out and decoded on the way in, so that a root with
// a blank or a non-ASCII name still matches what a server reports. Pure functions; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::lsp {

namespace fs = std::filesystem;

// "file://" and the absolute path, every byte but the unreserved ones and "/" percent-encoded.
std::string path_to_uri(const fs::path& path);
// The decoded path of a file URI below `root`, relative with "/" separators; a path outside the root comes
// back whole, less its leading "/".
std::string uri_to_relative_path(std::string_view uri, const fs::path& root);
// A Go method's receiver type and name: ("Scanner", "next") for `(*Scanner).next`, type arguments cut off.
std::optional<std::pair<std::string_view, std::string_view>> split_receiver(std::string_view name);
// A name as the index keeps it: after a Go receiver, before any "(" or " :", after the last "." or ":".
std::string_view short_name(std::string_view name);
// The index's name of a symbol: the path, the trimmed non-empty containers, a Go method's receiver type and
// the short name, joined by "::".
std::string make_fqn(std::string_view path, const std::vector<std::string>& container, std::string_view name);

}  // namespace zarn::lsp
