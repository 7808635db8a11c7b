// The fifteen tools with their full texts, in catalogue order.

#include "mcp_stdio/catalogue/tables.hpp"

namespace zarn::mcp_stdio::catalogue {
namespace {

constexpr std::string_view kRunPipelineItemTool[] = {"capsule",  "impact",        "flow",
                                                     "skeleton", "memory_search", "save_observation"};
constexpr Field kRunPipelineItem[] = {
    {"tool", Kind::string, true, {}, kRunPipelineItemTool},
    {"params", Kind::object, false, {}, {}},
};
constexpr std::string_view kRunPipelinePreset[] = {"auto", "explore", "modify", "debug", "refactor"};
constexpr Property kRunPipeline[] = {
    {"task", Kind::string, true, "Description of the task or question about the codebase", {}, {}},
    {"preset",
     Kind::string,
     false,
     "Analysis preset. auto=detect from task. explore=capsule+memory. debug=capsule(+tests)+impact+memory. "
     "modify=capsule+impact+memory. refactor=capsule+deep_impact+memory.",
     kRunPipelinePreset,
     {}},
    {"steps",
     Kind::objects,
     false,
     "Advanced: explicit pipeline steps (overrides preset)",
     {},
     kRunPipelineItem},
    {"max_tokens",
     Kind::number,
     false,
     "Total token budget for entire pipeline output (default: 10000)",
     {},
     {}},
    {"include_tests",
     Kind::boolean,
     false,
     "Include test files (default: false, auto-enabled for debug)",
     {},
     {}},
    {"include_file_content",
     Kind::boolean,
     false,
     "Include full file content for pivot files from index (default: true for read/debug intents; "
     "modify/refactor default to skeleton-only pivots — bodies via expand_zarn_ref or Read)",
     {},
     {}},
    {"repos", Kind::strings, false, "Repo aliases to query (default: all)", {}, {}},
    {"observation",
     Kind::string,
     false,
     "Auto-save this observation after pipeline completes (saves an extra tool call)",
     {},
     {}},
};
constexpr std::string_view kGetContextCapsuleSkeletonDetail[] = {"minimal", "standard", "detailed"};
constexpr Property kGetContextCapsule[] = {
    {"query", Kind::string, true, "Description of the task", {}, {}},
    {"repos",
     Kind::strings,
     false,
     "Repo aliases to query (from index_status). Default: all indexed repos",
     {},
     {}},
    {"max_tokens", Kind::number, false, "Max tokens (default: 8000)", {}, {}},
    {"pivot_depth", Kind::number, false, "Graph traversal depth (default: 2)", {}, {}},
    {"include_tests", Kind::boolean, false, "Include test files", {}, {}},
    {"skeleton_detail",
     Kind::string,
     false,
     "Skeleton detail level (default: standard)",
     kGetContextCapsuleSkeletonDetail,
     {}},
};
constexpr std::string_view kGetImpactGraphFormat[] = {"list", "tree", "mermaid"};
constexpr Property kGetImpactGraph[] = {
    {"symbol_fqn",
     Kind::string,
     true,
     "Fully qualified name (e.g. 'src/auth/auth.ts::validateToken')",
     {},
     {}},
    {"depth", Kind::number, false, "Max traversal depth (default: 5)", {}, {}},
    {"cross_repo", Kind::boolean, false, "Include cross-repo symbol matches and synthetic edges", {}, {}},
    {"format", Kind::string, false, "Output format (default: tree)", kGetImpactGraphFormat, {}},
    {"max_results",
     Kind::number,
     false,
     "Dependents to show, nearest first (0: all; default: as many as fit in 8,000 tokens)",
     {},
     {}},
};
constexpr Property kSearchLogicFlow[] = {
    {"start", Kind::string, true, "FQN of the start symbol", {}, {}},
    {"end", Kind::string, true, "FQN of the end symbol", {}, {}},
    {"max_paths", Kind::number, false, "Max paths to return (default: 3)", {}, {}},
    {"cross_repo", Kind::boolean, false, "Allow tracing across repo boundaries", {}, {}},
};
constexpr std::string_view kGetSkeletonDetail[] = {"minimal", "standard", "detailed"};
constexpr Property kGetSkeleton[] = {
    {"files", Kind::strings, true, "File paths to skeletonize", {}, {}},
    {"detail", Kind::string, false, "Skeleton detail level (default: standard)", kGetSkeletonDetail, {}},
    {"repo",
     Kind::string,
     false,
     "Repo alias, as run_pipeline reports it (repo: <alias>). Without it: an absolute path pins its repo; a "
     "relative path is looked up in the primary, then in every connected repo",
     {},
     {}},
};
constexpr std::string_view kIndexIncrementalMode[] = {"incremental", "full"};
constexpr Property kIndexIncremental[] = {
    {"repo", Kind::string, false, "Repo alias to index (from index_status). Default: primary repo", {}, {}},
    {"mode",
     Kind::string,
     false,
     "incremental (default) = changed files only; full = rebuild the repo index",
     kIndexIncrementalMode,
     {}},
    {"files",
     Kind::strings,
     false,
     "Changed file paths (repo-relative or absolute). When omitted, zarn diffs against the last indexed "
     "commit.",
     {},
     {}},
};
constexpr Property kPrImpact[] = {
    {"base", Kind::string, true, "Base git ref (the PR target, e.g. origin/main)", {}, {}},
    {"head", Kind::string, false, "Head git ref (default: HEAD)", {}, {}},
    {"repo", Kind::string, false, "Repo alias (from index_status). Default: primary repo", {}, {}},
    {"depth", Kind::number, false, "Max impact traversal depth (default: 3)", {}, {}},
};
constexpr Property kWorkspaceSetup[] = {
    {"workspace_root", Kind::string, false, "Workspace root path (default: current directory)", {}, {}},
    {"detect_agents", Kind::boolean, false, "Auto-detect installed AI agents (default: true)", {}, {}},
};
constexpr std::string_view kGetSessionContextTypes[] = {"tool_call", "insight", "decision", "error",
                                                        "manual"};
constexpr Property kGetSessionContext[] = {
    {"include_previous",
     Kind::boolean,
     false,
     "Include observations from previous sessions (default: false)",
     {},
     {}},
    {"max_results", Kind::number, false, "Max observations to return (default: 20)", {}, {}},
    {"types", Kind::strings, false, "Filter by observation type", kGetSessionContextTypes, {}},
};
constexpr Property kSearchMemory[] = {
    {"query", Kind::string, true, "Search query for memories", {}, {}},
    {"max_results", Kind::number, false, "Max results (default: 10)", {}, {}},
    {"include_stale",
     Kind::boolean,
     false,
     "Include stale observations (default: true, but demoted)",
     {},
     {}},
    {"time_range_days", Kind::number, false, "Only search last N days (default: 30)", {}, {}},
    {"session_filter", Kind::string, false, "Filter to specific session ID", {}, {}},
};
constexpr std::string_view kSaveObservationType[] = {"insight", "decision", "error"};
constexpr Property kSaveObservation[] = {
    {"content", Kind::string, true, "The observation text (keep concise, 1-2 sentences)", {}, {}},
    {"type", Kind::string, false, "Observation type (default: insight)", kSaveObservationType, {}},
    {"linked_symbols",
     Kind::strings,
     false,
     "FQNs of related code symbols (enables auto-staleness tracking when code changes)",
     {},
     {}},
};
constexpr Property kExpandZarnRef[] = {
    {"hash", Kind::string, true, "The V-REF hash to expand (12 hex characters)", {}, {}},
};
constexpr Field kSubmitLspEdgesItem[] = {
    {"source_fqn", Kind::string, true, "FQN of the calling symbol", {}},
    {"target_fqn", Kind::string, true, "FQN of the called symbol", {}},
    {"edge_type", Kind::string, false, "Edge type (default: CALLS)", {}},
    {"language", Kind::string, false, "Source language", {}},
};
constexpr Property kSubmitLspEdges[] = {
    {"edges", Kind::objects, true, "Array of LSP-resolved edges to submit", {}, kSubmitLspEdgesItem},
};
constexpr ToolSpec kFullCatalogue[] = {
    {"run_pipeline",
     "Code-graph orientation for this repo in one server-side call: ranked pivot files with line ranges, "
     "blast radius (what breaks if you change X) and prior session notes, compressed. Call ONCE at task "
     "start when you do NOT already know where to work (unfamiliar area, no file/symbol named in the task) "
     "or when you need impact analysis. If the task already names the files to touch, skip this and use your "
     "normal tools. Anchor the task on real identifiers or file paths.",
     kRunPipeline, true},
    {"get_context_capsule",
     "Lightweight context search — finds relevant code via semantic + graph search. NOTE: For most tasks, "
     "prefer run_pipeline instead — it includes this capsule plus impact analysis and memory in a single "
     "call with fewer tokens. Use get_context_capsule only for quick, simple lookups where you don't need "
     "impact analysis or memory recall, or when you want a lighter, faster response.",
     kGetContextCapsule, true},
    {"get_impact_graph",
     "Get the impact graph for a symbol — shows all code that would break or be affected if this symbol "
     "changes. Returns callers, importers, and transitive dependents up to the specified depth.",
     kGetImpactGraph, true},
    {"search_logic_flow",
     "Find execution paths between two symbols — shows how data or control flows from A to B through the "
     "call graph.",
     kSearchLogicFlow, true},
    {"verify_done",
     "Mechanical completion check for the CURRENT working tree - call BEFORE declaring a multi-file task "
     "complete. Returns: touched files that no longer parse, imports of names that no longer exist (partial "
     "renames), dependents referencing symbols you changed but left untouched (file:line), and IMPACTED "
     "TESTS tied to your changes. Fix broken imports, visit each dependent, then RUN the impacted tests - "
     "one passing run proves behavior; repeating this check does not. No parameters.",
     {},
     false},
    {"get_skeleton",
     "File structure (signatures, classes, types) at 70-90% token savings vs Read. detail: minimal = exports "
     "only | standard = all declarations + docs | detailed = full bodies for short functions. Use for files "
     "you only need to understand; Read the files you are about to edit.",
     kGetSkeleton, true},
    {"index_status",
     "Get the current status of the zarn index, including indexed repos, node/edge counts, cross-repo edges, "
     "daemon uptime, and indexing progress. Use this to verify zarn is working correctly before making "
     "queries.",
     {},
     true},
    {"index_incremental",
     "Trigger a live, on-demand incremental (re)index of a repo without restarting the daemon — built for "
     "pipelines that reindex on a push/PR webhook. Pass `files` (the changed paths) for a targeted "
     "incremental sync; omit them to diff against the last indexed commit; use mode='full' to rebuild. "
     "Updates are visible to subsequent queries immediately, and derived data (call edges + embeddings) is "
     "refreshed.",
     kIndexIncremental, true},
    {"pr_impact",
     "Blast-radius of a pull-request diff: given base..head git refs for a repo, returns each changed symbol "
     "and its downstream dependents (impact). Built for a PR-review agent to comment on what a change could "
     "break. Sorted most-impactful first.",
     kPrImpact, true},
    {"workspace_setup",
     "Set up zarn for the current workspace. Generates configuration files, detects AI coding agents, and "
     "provides setup instructions.",
     kWorkspaceSetup, true},
    {"get_session_context",
     "Get observations from the current and optionally previous sessions. Observations are automatically "
     "captured from every zarn tool call and include what code was explored, decisions made, and insights "
     "discovered. Use this to recall what you worked on earlier or in prior sessions. Observations linked to "
     "code symbols are automatically marked stale when that code changes.",
     kGetSessionContext, true},
    {"search_memory",
     "Search across all session memories using keywords and semantic similarity. Finds relevant observations "
     "from any session, ranked by relevance, recency, and code-graph proximity. Stale observations (linked "
     "to changed code) are demoted but still included. Each result explains WHY it surfaced (transparency). "
     "Use this to find past decisions, explored code paths, or previously encountered patterns.",
     kSearchMemory, true},
    {"save_observation",
     "Manually save an insight, decision, or important observation to session memory. Use this for "
     "architectural decisions, discovered patterns, or important context that should persist across "
     "sessions. Unlike auto-captured observations (which are pruned after session compression), manually "
     "saved observations are preserved permanently. Optionally link to code symbols (FQNs) for automatic "
     "staleness tracking — when linked code changes, the observation is flagged as stale.",
     kSaveObservation, true},
    {"expand_zarn_ref",
     "Expand a V-REF hash to its full decoded content. When zarn v2 compressed context contains [V-REF:xxxx] "
     "references that were not pre-expanded in the bootstrap header, call this tool to retrieve the original "
     "code. Returns both the encoded (camouflaged) and decoded (original) versions of the referenced code.",
     kExpandZarnRef, true},
    {"submit_lsp_edges",
     "INTERNAL — do not call directly. Submits type-resolved call edges from a Language Server. Used "
     "automatically by the VS Code extension to provide high-confidence call graph edges. Each edge connects "
     "a source FQN to a target FQN with an edge type (CALLS, IMPORTS, etc.).",
     kSubmitLspEdges, true},
};

}  // namespace

std::span<const ToolSpec> full_catalogue() {
  return kFullCatalogue;
}

}  // namespace zarn::mcp_stdio::catalogue
