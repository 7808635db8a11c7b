#pragma once
// The one masking of what a parse hands to the index: every text of a node that is stored, searched or shown
// (body, signature, return type, docstring) passes the shield's masking before the node is stored or its
// skeletons are rendered, whichever language and extractor made it. Names and qualified names are a node's
// identity and stay as written. Pure: any thread.

#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace zarn::parser {

// Source text of the language named (a `Node::language` text) with its secrets masked: as code where the
// language has comment and string rules, as plain text otherwise. Line feeds stay, so lines keep their
// numbers.
std::string mask_source_secrets(std::string_view text, std::string_view language);

// A file's text, as read from disk to be shown, masked by the language of its path.
std::string mask_file_secrets(std::string_view text, std::string_view path);

// Masks the stored texts of every node in place.
void mask_node_secrets(std::vector<db::Node>& nodes);

}  // namespace zarn::parser
