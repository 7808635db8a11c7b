#pragma once
// Wiring the optional model into a starting daemon: the chat endpoint when one is set and answers, else the
// local model file, and over either the model worker that requests reach through the server state. Each
// outcome leaves the reason that clients are told when the model is not used. The model never stops the
// daemon. Called once from the daemon's start-up thread, after the start-up sync.

#include "socket_server/state.hpp"

namespace zarn::daemon {

// Before the start-up sync: clients are told that the model waits for it.
void note_model_waits_for_sync();

// Loads the per-user model settings and attaches a worker over the first served repository.
void wire_model(const socket_server::ServerState& state);

}  // namespace zarn::daemon
