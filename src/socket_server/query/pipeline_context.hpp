#pragma once
// What a pipeline request is given beside its parameters: the selected repository's index under the
// connection's path preferences, and the primary repository's notes on what its index lacks (unparsed and
// oversized files, a manifest of another version, languages without call edges). Both the plain and the
// streamed run_pipeline build their context here. Reads small files; never throws. Any thread.

#include <vector>

#include "mcp/pipeline/notes.hpp"
#include "mcp/pipeline/request_context.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

// One record for each repository whose last index skipped files over its size cap, in the given order.
std::vector<mcp::pipeline::OversizedRecord> load_repo_skip_lists(const std::vector<ServedRepo>& repos);

// A context over `selected` alone, with the primary repository's root and notes, the connection's V-REF
// store, and the per-user model settings as they are on disk when a model worker is attached.
mcp::pipeline::PipelineContext new_request_context(const ConnectionState& state, const ServedRepo& selected);

}  // namespace zarn::socket_server
