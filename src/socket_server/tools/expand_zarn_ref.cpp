#include "base/error.hpp"
#include "base/json.hpp"
#include "ir/vref.hpp"
#include "mcp/pipeline/vref_expand.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

Json handle_expand_zarn_ref(const ConnectionState& state, const Json& params,
                            const std::optional<std::string>&) {
  const std::optional<std::string> hash = text_param(params, "hash");
  if (!hash) throw Error("expand_zarn_ref requires 'hash' parameter");
  // Without the server's store (the default output mode), a store of this request alone reads the table
  // that earlier compact answers wrote to.
  std::optional<ir::vref::VrefCache> own_store;
  const ir::vref::VrefCache* store = state.v2_cache.get();
  if (store == nullptr) store = &own_store.emplace(state.primary().db.get());

  std::vector<const db::GraphDb*> repos;
  for (const ServedRepo& repo : state.repos) repos.push_back(repo.db.get());
  const std::optional<mcp::pipeline::ExpandedVref> found = mcp::pipeline::expand_vref(*store, *hash, repos);
  if (!found) {
    return Json{
        {"hash", *hash},
        {"found", false},
        {"message", "V-REF not found in cache. It may have expired or belong to a different session."}};
  }
  return Json{
      {"hash", *hash},
      {"encoded", found->encoded},
      {"decoded", found->decoded.text},
      {"decode_source", mcp::pipeline::kDecodeSourceNames[static_cast<size_t>(found->decoded.source)]},
      {"found", true}};
}

}  // namespace zarn::socket_server::tools
