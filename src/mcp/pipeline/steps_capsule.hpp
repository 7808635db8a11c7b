#pragma once
// The capsule step of a pipeline run: the task's question (a pasted log or stack trace is asked by its
// paths and identifiers instead of its prose), a capsule over every repository of the context, and their
// parts merged by score into one. Blocks on index reads; any thread.

#include <string>
#include <string_view>

#include "mcp/capsule/records.hpp"
#include "mcp/pipeline/request_context.hpp"

namespace zarn::mcp::pipeline {

// For a task that reads as a log or a stack trace, its file paths and code identifiers joined by blanks;
// none for any other task, or one in which neither is found.
std::optional<std::string> log_query(std::string_view task);

// The capsules of every repository of the context, built for `request` and merged: pivots and supporting
// items best first by score within the request's budget (the first pivot always stays), memories by score,
// rules, ambiguities and statistics joined. Throws the first capsule's `Error`.
capsule::ContextCapsule build_merged_capsule(const PipelineContext& context,
                                             const capsule::CapsuleRequest& request, int64_t now);

// The working tree of a repository, from where its index lies (`<root>/.zarn/index.db`).
std::filesystem::path repository_root(const db::GraphDb& db);

}  // namespace zarn::mcp::pipeline
