// The requests of the local back end: each call becomes one request on the inference thread's channel.

#include "llm/backend/local_backend.hpp"

#include <future>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

using Clock = std::chrono::steady_clock;

// Far enough ahead to mean "no limit" when now plus the time limit does not fit.
constexpr std::chrono::hours kNoDeadline{24 * 365 * 30};
constexpr std::string_view kHealthPrompt = "Hello";
constexpr uint64_t kHealthTokens = 8;
constexpr std::chrono::seconds kHealthTimeout{60};

Clock::time_point deadline_after(std::chrono::nanoseconds limit) {
  Clock::time_point now = Clock::now();
  if (limit > Clock::time_point::max() - now) return now + kNoDeadline;
  return now + std::chrono::duration_cast<Clock::duration>(limit);
}

}  // namespace

LocalBackend::LocalBackend(std::shared_ptr<RequestChannel> requests, std::string model_name,
                           std::thread thread, bool on_gpu)
    : requests_(std::move(requests)),
      model_name_(std::move(model_name)),
      thread_(std::move(thread)),
      on_gpu_(on_gpu) {}

LocalBackend::~LocalBackend() {
  requests_->try_push(ShutdownRequest{});
  requests_->close();
  if (thread_.joinable()) thread_.join();
}

std::string LocalBackend::generate(std::string_view prompt, const GenerateOptions& options) {
  GenerateRequest request{std::string(prompt), options.max_tokens, options.temperature, options.top_p, {}};
  std::future<std::string> reply = request.reply.get_future();
  if (!requests_->try_push(InferenceRequest(std::move(request)))) {
    if (requests_->closed()) throw Error("LLM inference thread has shut down");
    throw Error("LLM worker queue full — falling back to deterministic path");
  }
  if (reply.wait_until(deadline_after(options.timeout)) != std::future_status::ready) {
    throw Error::format("LLM generation timed out after {}", format_time_limit(options.timeout));
  }
  try {
    return reply.get();
  } catch (const std::future_error&) {
    throw Error("LLM inference thread dropped the reply channel");
  }
}

void LocalBackend::health_check() {
  GenerateOptions options{{}, kHealthTimeout, kHealthTokens, 0.0F, 0.9F};
  if (text::trim(generate(kHealthPrompt, options)).empty()) throw Error("empty response from model");
}

std::string format_time_limit(std::chrono::nanoseconds limit) {
  struct Unit {
    int64_t nanos;
    std::string_view suffix;
  };
  static constexpr Unit kUnits[] = {{1'000'000'000, "s"}, {1'000'000, "ms"}, {1'000, "µs"}, {1, "ns"}};
  int64_t count = limit.count();
  const Unit* unit = &kUnits[3];
  for (const Unit& candidate : kUnits) {
    if (count >= candidate.nanos) {
      unit = &candidate;
      break;
    }
  }
  std::string out = std::to_string(count / unit->nanos);
  if (int64_t rest = count % unit->nanos) {
    std::string digits = std::to_string(unit->nanos + rest).substr(1);  // zero-padded to the unit's width
    digits.erase(digits.find_last_not_of('0') + 1);
    out += "." + digits;
  }
  return out + std::string(unit->suffix);
}

}  // namespace zarn::prose_compress::llm::backend
