#pragma once
// The one error type. A failure that input can cause is thrown as an `Error`; callers that know more about
// where it happened wrap it with `context`, so that the report reads from the outermost step inwards.
// Absence is `std::optional`, never an `Error`.

#include <fmt/core.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

class Error : public std::exception {
public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }

  template <typename... Args>
  static Error format(fmt::format_string<Args...> f, Args&&... args) {
    return Error(fmt::format(f, std::forward<Args>(args)...));
  }

  // A new outermost message; the current ones become its causes.
  Error&& context(std::string message) && {
    chain_.insert(chain_.begin(), std::move(message));
    return std::move(*this);
  }
  Error& context(std::string message) & {
    chain_.insert(chain_.begin(), std::move(message));
    return *this;
  }

  const std::string& message() const { return chain_.front(); }
  // Outermost first: the cause this error wraps directly, down to the innermost.
  std::vector<std::string> causes() const { return {chain_.begin() + 1, chain_.end()}; }
  const char* what() const noexcept override { return chain_.front().c_str(); }

  // The message, then "Caused by:" and the causes, laid out for the final report on standard error.
  std::string report() const;
  // The message and its causes on one line, each after ": ", for a log line that names the whole chain.
  std::string with_causes() const;

private:
  std::vector<std::string> chain_;  // never empty
};

// Runs `body`; an error thrown from it gains `message` as its outermost context. Other exceptions become
// errors first, so nothing escapes without a message.
template <typename F>
decltype(auto) with_context(std::string_view message, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (Error& e) {
    throw std::move(e).context(std::string(message));
  } catch (const std::exception& e) {
    throw Error(e.what()).context(std::string(message));
  }
}

// `Error::with_causes` of an `Error`, else the exception's own text.
std::string with_causes(const std::exception& error);

// A broken internal invariant: report and abort without clean-up.
[[noreturn]] void fatal(std::string_view message);

}  // namespace zarn
