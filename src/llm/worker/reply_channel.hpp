#pragma once
// The one-shot channel that carries a job's answer back to the caller who sent it. Either side may go
// away first: a reply nobody waits for is dropped, and a sender dropped without replying wakes the caller.
// The sender lives on the job's thread, the receiver on the caller's.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zarn::prose_compress::llm::worker {

// What a job answers: a text, or no answer.
using Reply = std::optional<std::string>;

namespace detail {
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<Reply> reply;
  bool closed = false;  // the sender is gone, with or without a reply
};
}  // namespace detail

class ReplySender {
public:
  ReplySender() = default;
  explicit ReplySender(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    close();
    slot_ = std::move(other.slot_);
    return *this;
  }
  ~ReplySender() { close(); }

  // The first reply counts; later ones, and replies to a receiver that is gone, are dropped.
  void send(Reply reply) {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->reply) slot_->reply = std::move(reply);
    }
    close();
  }

private:
  void close() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->closed = true;
    }
    slot_->ready.notify_all();
    slot_.reset();
  }

  std::shared_ptr<detail::ReplySlot> slot_;
};

class ReplyReceiver {
public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}

  // The job's reply; no answer when the deadline elapses first or the sender went without replying.
  Reply wait_for(std::chrono::steady_clock::duration deadline) {
    std::unique_lock lock(slot_->mutex);
    slot_->ready.wait_for(lock, deadline, [&] { return slot_->closed; });
    return slot_->reply ? *std::move(slot_->reply) : std::nullopt;
  }

private:
  std::shared_ptr<detail::ReplySlot> slot_;
};

inline std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

}  // namespace zarn::prose_compress::llm::worker
