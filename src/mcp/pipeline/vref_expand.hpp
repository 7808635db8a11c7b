#pragma once
// Turning a V-REF hash back into code for the agent: the stored compact text, and the best readable text
// that can be found for it, by preference the symbol's own source from the index, else its stored
// skeleton, else an approximate reconstruction from the stored IR. The expansion tool answers with it, and
// the pipeline asks the same question before it writes a marker, so that every marker expands to its own
// symbol. Reads only; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"
#include "ir/record.hpp"
#include "ir/vref.hpp"

namespace zarn::mcp::pipeline {

enum class DecodeSource : uint8_t {
  Original = 0,
  Skeleton = 1,
  ApproximateReconstruction = 2,
  Unavailable = 3
};
// The names the tool answers with, indexed by the source.
inline constexpr std::array<std::string_view, 4> kDecodeSourceNames = {
    "original", "skeleton", "approximate_reconstruction", "unavailable"};

struct ReadableCode {
  std::string text;
  DecodeSource source = DecodeSource::Unavailable;
};

struct ExpandedVref {
  std::string encoded;  // the compact text stored with the hash
  ReadableCode decoded;
};

// The hash's entry with its readable code; none when the store does not hold the hash. The repositories are
// searched in order for the symbol. Throws the store's database errors; a stored IR that is missing or
// unreadable gives an unavailable text, and a repository whose query fails is passed over.
std::optional<ExpandedVref> expand_vref(const ir::vref::VrefCache& store, std::string_view hash,
                                        std::span<const db::GraphDb* const> repos);

// The symbol's source or skeleton from the first repository that has it, for the IR's file and node name
// (else the name that name declares); among same-named nodes the one with source whose line count is
// nearest the IR's extent. None when no repository has text for it.
std::optional<ReadableCode> find_symbol_code(const ir::ZarnIR& ir, std::span<const db::GraphDb* const> repos);

}  // namespace zarn::mcp::pipeline
