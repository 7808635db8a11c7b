#include <array>

#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

std::span<const ToolEntry> tool_table() {
  static constexpr std::array kTools{
      ToolEntry{"pr_impact", false, handle_pr_impact},
      ToolEntry{"prompt_hint", false, handle_prompt_hint},
      ToolEntry{"shield_scan", false, handle_shield_scan},
      ToolEntry{"verify_done", false, handle_verify_done},
      ToolEntry{"get_skeleton", false, handle_get_skeleton},
      ToolEntry{"index_status", false, handle_index_status},
      ToolEntry{"run_pipeline", true, handle_run_pipeline},
      ToolEntry{"search_memory", false, handle_search_memory},
      ToolEntry{"savings_ledger", false, handle_savings_ledger},
      ToolEntry{"file_dependents", false, handle_file_dependents},
      ToolEntry{"workspace_setup", false, handle_workspace_setup},
      ToolEntry{"expand_zarn_ref", false, handle_expand_zarn_ref},
      ToolEntry{"get_impact_graph", true, handle_get_impact_graph},
      ToolEntry{"submit_lsp_edges", false, handle_submit_lsp_edges},
      ToolEntry{"save_observation", false, handle_save_observation},
      ToolEntry{"get_file_symbols", false, handle_get_file_symbols},
      ToolEntry{"search_logic_flow", true, handle_search_logic_flow},
      ToolEntry{"index_incremental", false, handle_index_incremental},
      ToolEntry{"get_token_savings", false, handle_get_token_savings},
      ToolEntry{"get_context_capsule", true, handle_get_context_capsule},
      ToolEntry{"get_session_context", false, handle_get_session_context},
  };
  return kTools;
}

}  // namespace zarn::socket_server::tools
