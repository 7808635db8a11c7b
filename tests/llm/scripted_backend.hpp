#pragma once
// A back end whose answers a test scripts, and which records every call it is given.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "llm/llm_backend.hpp"

namespace zarn::testing {

class ScriptedBackend : public prose_compress::llm::LlmBackend {
public:
  struct Call {
    std::string prompt;
    prose_compress::llm::GenerateOptions options;
  };
  using Answer = std::function<std::string(std::string_view prompt)>;

  explicit ScriptedBackend(Answer answer) : answer_(std::move(answer)) {}
  // Always the same text.
  static std::shared_ptr<ScriptedBackend> answering(std::string text) {
    return std::make_shared<ScriptedBackend>([text](std::string_view) { return text; });
  }
  static std::shared_ptr<ScriptedBackend> failing(std::string message) {
    return std::make_shared<ScriptedBackend>(
        [message](std::string_view) -> std::string { throw Error(message); });
  }

  std::string generate(std::string_view prompt,
                       const prose_compress::llm::GenerateOptions& options) override {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({std::string(prompt), options});
    }
    return answer_(prompt);
  }
  void health_check() override {}
  std::string_view name() const override { return "scripted"; }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

private:
  Answer answer_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace zarn::testing
