#pragma once
// Observations, agent memory's tape: short texts about the code with a term map of their words, owned by a
// session and linked to the symbols they concern. Every writer stores them through here, so that secrets
// are masked out of the text and its term map alike. Any thread; the statements join the calling thread's
// open `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// One observation to store. `type` and `source` name its kind and its writer: 'tool_call', 'insight' (or
// the type an agent gives) and 'user_insight' from 'agent'; 'auto' from 'auto_correlate' or 'auto_diff';
// 'error' from 'auto_pattern'.
struct NewObservation {
  std::string session_id;
  std::string type;
  std::string content;
  std::vector<std::string> file_paths;  // repository-relative
  int64_t created_at = 0;
  std::string source = "agent";
  double confidence = 1.0;
  std::optional<std::string> category;
  std::optional<int64_t> file_change_id;
};

// Inserts the observation with its content masked (`shield::mask_secrets`) and the term map of the masked
// content as its embedding; returns the new row's id. Throws the database error, a foreign-key error when
// the session has no row.
int64_t insert_observation(const db::GraphDb& db, const NewObservation& observation);

// Links an observation to a symbol of a served repository; an existing link stays. Throws the database
// error.
void link_observation(const db::GraphDb& db, int64_t observation_id, std::string_view node_id,
                      std::string_view repo_alias);

// Adds 1 to the session's observation_count. Throws the database error.
void count_observation(const db::GraphDb& db, std::string_view session_id);

}  // namespace zarn::memory
