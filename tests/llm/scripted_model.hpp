#pragma once
// Tiny GGUF models for tests of the local back end, written with the model library's own file writer.
// A scripted model answers every prompt with its script, one piece a token, and then ends. Its attention
// and feed-forward weights are zero, so the next token depends only on the last one: the output matrix is a
// table from each piece to the next. Pieces must be distinct; a one-byte piece is that byte's own token, so a
// character can be split over two tokens. The prompt must not end in one of the script's tokens.

#include <filesystem>
#include <string>
#include <vector>

namespace zarn::testing {

void write_scripted_model(const std::filesystem::path& path, const std::vector<std::string>& script);

}  // namespace zarn::testing
