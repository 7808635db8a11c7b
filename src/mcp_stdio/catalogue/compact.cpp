// The default set: four tools with short texts and only the parameters an agent needs at first.

#include "mcp_stdio/catalogue/tables.hpp"

namespace zarn::mcp_stdio::catalogue {
namespace {

constexpr std::string_view kRunPipelinePreset[] = {"auto", "explore", "modify", "debug", "refactor"};
constexpr Property kRunPipeline[] = {
    {"task", Kind::string, true, "The task, anchored on real identifiers or paths", {}, {}},
    {"preset", Kind::string, false, {}, kRunPipelinePreset, {}},
};
constexpr std::string_view kGetSkeletonDetail[] = {"minimal", "standard", "detailed"};
constexpr Property kGetSkeleton[] = {
    {"files", Kind::strings, true, {}, {}, {}},
    {"detail", Kind::string, false, {}, kGetSkeletonDetail, {}},
};
constexpr Property kExpandZarnRef[] = {
    {"hash", Kind::string, true, {}, {}, {}},
};
constexpr ToolSpec kCompactCatalogue[] = {
    {"run_pipeline",
     "Ranked pivot files with line ranges plus blast radius for this repo, in one call. Use at task start "
     "when the task does NOT already name the files to touch; skip it when it does.",
     kRunPipeline, true},
    {"verify_done",
     "Call BEFORE declaring a multi-file task complete: returns files that no longer parse, imports of names "
     "that no longer exist, dependents you left untouched (file:line), and the impacted tests. Run those "
     "tests. No parameters.",
     {},
     false},
    {"get_skeleton",
     "File structure (signatures, classes, types) at ~85% fewer tokens than Read. For files you need to "
     "understand, not edit.",
     kGetSkeleton, true},
    {"expand_zarn_ref",
     "Fetch the code behind a [V-REF:xxxx] marker left in compressed context - or just Read the file.",
     kExpandZarnRef, true},
};

}  // namespace

std::span<const ToolSpec> compact_catalogue() {
  return kCompactCatalogue;
}

}  // namespace zarn::mcp_stdio::catalogue
