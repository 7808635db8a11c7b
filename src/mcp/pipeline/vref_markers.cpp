#include "mcp/pipeline/vref_markers.hpp"

#include "base/error.hpp"
#include "ir/codec/json.hpp"
#include "mcp/pipeline/vref_expand.hpp"
#include "memory/sessions.hpp"

namespace zarn::mcp::pipeline {
namespace {

// A V-REF belongs to a session row. Unlike a tool call, filing one leaves an existing row as it is.
void ensure_session_row(const db::GraphDb& index, std::string_view session_id, int64_t now) {
  index.connection()
      ->prepare(
          "INSERT INTO sessions (id, agent_name, started_at, last_active_at, status) VALUES (?, ?, ?, ?, "
          "'active') ON CONFLICT(id) DO NOTHING")
      .bind_all(session_id, memory::detect_agent(), now, now)
      .run();
}

// Whether the hash is free for this record: not filed, or filed for the same record.
bool hash_is_free(const ir::vref::VrefCache& store, std::string_view hash, std::string_view json) {
  if (!store.lookup(hash)) return true;
  return store.get_ir_json(hash) == json;
}

// Whether expanding the record, read back as the tool reads it, gives exactly the node's source.
bool expands_to(const db::Node& node, std::string_view json, std::span<const db::GraphDb* const> repos) {
  const std::optional<ReadableCode> code = find_symbol_code(ir::codec::from_json(json), repos);
  return code && code->source == DecodeSource::Original && code->text == node.raw_body;
}

}  // namespace

std::optional<std::string> store_vref_marker(ir::vref::VrefCache& store,
                                             std::optional<std::string_view> session_id, const db::Node& node,
                                             const ir::ZarnIR& ir, std::string_view encoded,
                                             std::span<const db::GraphDb* const> repos, int64_t now) {
  const std::string& hash = ir.content_hash;
  if (!session_id || session_id->empty() || hash.empty() || !node.raw_body || !store.database()) {
    return std::nullopt;
  }
  try {
    const std::string json = ir::codec::to_json(ir);
    if (!hash_is_free(store, hash, json) || !expands_to(node, json, repos)) return std::nullopt;
    ensure_session_row(*store.database(), *session_id, now);
    if (!store.store(hash, encoded, json, *session_id)) return std::nullopt;
  } catch (const Error&) {
    return std::nullopt;  // an index that cannot file or check the entry gets no marker
  }
  return "[V-REF:" + hash + "]";
}

}  // namespace zarn::mcp::pipeline
