#include "base/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn {
namespace {

constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;
constexpr size_t kErrorMessageBytes = 256;

std::string error_message(int code) {
  std::string message(kErrorMessageBytes, '\0');
  int n = pcre2_get_error_message(code, reinterpret_cast<PCRE2_UCHAR*>(message.data()), message.size());
  message.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return message;
}

// Match data, a match context and a machine-code stack for the calling thread, shared by every pattern it
// matches with and grown for the pattern with the most groups.
class ThreadMatchState {
public:
  ThreadMatchState() {
    context_ = pcre2_match_context_create(nullptr);
    stack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (context_ == nullptr || stack_ == nullptr) throw std::bad_alloc();
    pcre2_jit_stack_assign(context_, nullptr, stack_);
  }
  ~ThreadMatchState() {
    pcre2_match_data_free(data_);
    pcre2_jit_stack_free(stack_);
    pcre2_match_context_free(context_);
  }
  ThreadMatchState(const ThreadMatchState&) = delete;
  ThreadMatchState& operator=(const ThreadMatchState&) = delete;

  static ThreadMatchState& current() {
    thread_local ThreadMatchState state;
    return state;
  }

  pcre2_match_data* data(uint32_t pairs) {
    if (pairs > pairs_) {
      pcre2_match_data* grown = pcre2_match_data_create(pairs, nullptr);
      if (grown == nullptr) throw std::bad_alloc();
      pcre2_match_data_free(data_);
      data_ = grown;
      pairs_ = pairs;
    }
    return data_;
  }
  pcre2_match_context* context() const { return context_; }

private:
  pcre2_match_data* data_ = nullptr;
  uint32_t pairs_ = 0;
  pcre2_match_context* context_ = nullptr;
  pcre2_jit_stack* stack_ = nullptr;
};

}  // namespace

struct Regex::Compiled {
  pcre2_code* code = nullptr;
  uint32_t groups = 0;
  ~Compiled() { pcre2_code_free(code); }

  // The match at `from`, or nothing. Throws on errors other than "no match".
  std::optional<Match> run(std::string_view subject, size_t from, uint32_t options) const {
    ThreadMatchState& state = ThreadMatchState::current();
    pcre2_match_data* data = state.data(groups + 1);
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, options,
                         data, state.context());
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) throw Error::format("Pattern matching failed: {}", error_message(rc));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    Match match{{ovector[0], ovector[1]}, {}};
    match.groups.reserve(groups);
    for (uint32_t i = 1; i <= groups; ++i) {
      if (ovector[2 * i] == PCRE2_UNSET) {
        match.groups.emplace_back();
      } else {
        match.groups.push_back(Span{ovector[2 * i], ovector[2 * i + 1]});
      }
    }
    return match;
  }
};

Regex::Regex(std::string_view pattern, RegexOptions options) {
  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (options.caseless) flags |= PCRE2_CASELESS;
  if (options.multiline) flags |= PCRE2_MULTILINE;
  if (options.dot_all) flags |= PCRE2_DOTALL;
  int code = 0;
  PCRE2_SIZE offset = 0;
  auto compiled = std::make_unique<Compiled>();
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &code,
                                 &offset, nullptr);
  if (compiled->code == nullptr) {
    throw Error::format("Invalid pattern at byte {}: {}", offset, error_message(code))
        .context(fmt::format("Cannot compile the pattern \"{}\"", pattern));
  }
  // Without machine code for this platform the interpreter runs the same pattern.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
  compiled_ = std::move(compiled);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::matches(std::string_view subject) const {
  return compiled_->run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).has_value();
}

std::optional<Regex::Match> Regex::search(std::string_view subject, size_t from) const {
  if (from > subject.size()) return std::nullopt;
  return compiled_->run(subject, from, 0);
}

std::vector<Regex::Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> found;
  size_t from = 0;
  bool after_empty = false;
  while (from <= subject.size()) {
    std::optional<Match> match =
        compiled_->run(subject, from, after_empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0);
    if (!match) {
      if (!after_empty || from == subject.size()) break;
      // Nothing but the empty match starts here: move on by one character.
      from = text::ceil_char_boundary(subject, from + 1);
      after_empty = false;
      continue;
    }
    from = match->span.end;
    after_empty = match->span.start == match->span.end;
    found.push_back(std::move(*match));
  }
  return found;
}

}  // namespace zarn
