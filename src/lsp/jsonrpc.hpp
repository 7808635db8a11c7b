#pragma once
// JSON-RPC 2.0 with one language server over its standard input and output, in the base framing of the
// Language Server Protocol: "Content-Length: N", an empty line, then N bytes of JSON.
//
// `LspClient` owns the server process, which runs in a process group of its own: dropping the client kills
// that group and reaps the server, so nothing the server started outlives it. There is no reader thread.
// Every wait is one poll loop over both pipes that writes what is queued, reads what has come, answers the
// server's own requests on the spot and queues its notifications, so a server that floods us while we
// write to it cannot deadlock the pair. Each wait has a deadline, writes included. Once the server's output
// has ended (it exited, or sent a frame we cannot read), requests fail at once instead of waiting out their
// budget. One thread at a time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"  // the client keeps messages by value
#include "platform/process.hpp"

namespace zarn::lsp {

using Duration = std::chrono::milliseconds;

inline constexpr size_t kMaxHeaderBytes = 65537;  // the terminator included
inline constexpr size_t kMaxBodyBytes = 256 * 1024 * 1024;
inline constexpr size_t kMaxQueuedNotifications = 4097;
inline constexpr Duration kDefaultRequestBudget{60000};
inline constexpr Duration kShutdownBudget{3000};
// Where a budget too long for the clock ends: about thirty years ahead.
inline constexpr Duration kFarAhead = std::chrono::seconds(946080000);

// Cuts the server's output into messages. Bytes come in as they arrive; a frame that cannot be read ends
// the stream for good ("LSP header too large", "missing Content-Length", "LSP body too large", or a body
// that is not JSON), since nothing after it can be trusted to start a frame.
class FrameReader {
public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message; none until more bytes come or once the stream is broken.
  std::optional<Json> next();
  // Why the stream broke; none while it is sound.
  const std::optional<std::string>& failure() const { return failure_; }

private:
  std::optional<size_t> body_length(std::string_view header);

  std::string buffer_;
  std::optional<size_t> pending_body_;  // the length of a body whose header has been read
  std::optional<std::string> failure_;
};

// The frame of one message: the header, then the compact body.
std::string frame_message(const Json& message);

// `ZARN_LSP_REQ_TIMEOUT_MS`, read anew on each call: whole milliseconds, 60000 when absent or unreadable.
Duration request_budget();

class LspClient {
public:
  // Takes over a server spawned with piped standard input and output.
  static LspClient start(platform::ChildProcess child);

  LspClient(LspClient&&) noexcept;
  LspClient& operator=(LspClient&&) = delete;
  ~LspClient();

  // Throws the write error (also once the server has closed its input).
  void notify(std::string_view method, const Json& params);
  // The reply's "result", null when it has none. Throws "LSP {method} timed out / closed" when no reply
  // comes within `request_budget()` or the server has gone, and "LSP {method} error: {error}" for an
  // error reply.
  Json request(std::string_view method, const Json& params);
  // One request of `method` for each of `params`, all sent before the first reply is awaited, so that a
  // server that works on several at once may; one `request_budget()` for them all. Each result as
  // `request` gives it; none for an error reply and for a reply that did not come in time.
  std::vector<std::optional<Json>> request_all(std::string_view method, const std::vector<Json>& params);
  // True once a notification of `method` has come within the budget. The notifications looked at before it
  // are dropped; those behind it stay queued.
  bool wait_for_notification(std::string_view method, Duration budget);
  // "shutdown" and "exit" within three seconds, then the server's process group is killed. Every request
  // after it fails at once.
  void shutdown();

  // The server's output has ended: no reply can come any more.
  bool server_gone() const { return output_ended_ || frames_.failure().has_value(); }
  size_t queued_notifications() const { return notifications_.size(); }

private:
  explicit LspClient(platform::ChildProcess child);

  using Clock = std::chrono::steady_clock;
  Json request_until(std::string_view method, const Json& params, Clock::time_point deadline);
  void write_message(const Json& message, Clock::time_point deadline);
  // Moves bytes both ways until `done` holds or the deadline passes; at least one round, even when the
  // deadline has passed. False when `done` still does not hold.
  bool pump(const std::function<bool()>& done, Clock::time_point deadline);
  void dispatch(Json message);
  void answer(const Json& id, const Json& message);

  std::optional<platform::ChildProcess> child_;
  FrameReader frames_;
  std::string incoming_;
  std::string outgoing_;  // whole frames, the first perhaps partly written
  std::deque<Json> notifications_;
  std::map<uint64_t, std::optional<Json>> awaited_;  // the ids of our requests in flight, and their replies
  uint64_t next_id_ = 1;
  bool output_ended_ = false;
  bool input_closed_ = false;
};

}  // namespace zarn::lsp
