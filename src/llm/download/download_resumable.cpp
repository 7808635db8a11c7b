#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "base/error.hpp"
#include "base/text.hpp"
#include "llm/download.hpp"
#include "platform/http_status.hpp"
#include "platform/http_stream.hpp"

namespace zarn::progress {
namespace {

using Clock = std::chrono::steady_clock;
using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

constexpr auto kLineInterval = std::chrono::milliseconds(500);
constexpr auto kQuietLineInterval = std::chrono::seconds(30);
constexpr uint32_t kNoPercent = UINT32_MAX;

std::string errno_text() {
  return std::error_code(errno, std::generic_category()).message();
}

uint64_t size_or_zero(const fs::path& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

uint32_t percent_of(uint64_t done, uint64_t total) {
  return total == 0 ? 0 : static_cast<uint32_t>(done * 100 / total);
}

// What the header helpers of the downloads accept: visible ASCII, blanks and tabs.
std::optional<std::string_view> plain_header(const platform::HttpHead& head, std::string_view name) {
  std::optional<std::string_view> value = head.header(name);
  if (value &&
      !std::all_of(value->begin(), value->end(), [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); }))
    return std::nullopt;
  return value;
}

// The first byte of a "bytes FIRST-LAST/TOTAL" value.
std::optional<uint64_t> content_range_start(std::string_view value) {
  value = text::trim(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value = text::trim(value.substr(6));
  uint64_t start = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), start);
  if (ec != std::errc() || end == value.data() || end == value.data() + value.size() || *end != '-')
    return std::nullopt;
  return start;
}

struct RetryableFailure {
  Error error;
};

class Attempt {
public:
  Attempt(const std::string& url, const fs::path& partial, const fs::path& tag, std::string_view step,
          std::string_view label, uint64_t& total)
      : url_(url), partial_(partial), tag_(tag), step_(step), label_(label), total_(total) {}

  // Throws `RetryableFailure` or, for a failure that retrying cannot mend, `Error`. Returns the bytes done.
  uint64_t run(const DownloadTiming& timing) {
    offset_ = size_or_zero(partial_);
    platform::StreamRequest request{.url = url_,
                                    .headers = {},
                                    .connect_timeout = timing.connect_timeout,
                                    .stall_timeout = timing.stall_timeout};
    if (offset_ > 0) {
      request.headers.emplace_back("Range", fmt::format("bytes={}-", offset_));
      std::ifstream in(tag_, std::ios::binary);
      std::string tag((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (const std::string_view trimmed = text::trim(tag);
          in && !trimmed.empty() && trimmed.find_first_of("\r\n") == std::string_view::npos)
        request.headers.emplace_back("If-Range", std::string(trimmed));
    }
    const platform::StreamResult result = platform::stream_get(
        request, [this](const platform::HttpHead& head) { return start(head); },
        [this](std::string_view chunk) { return write(chunk); });
    if (failure_) throw std::move(*failure_);
    if (retry_) throw RetryableFailure{std::move(*retry_)};
    switch (result.end) {
      case platform::StreamEnd::no_response:
        throw RetryableFailure{Error(result.message).context(fmt::format("GET {}", url_))};
      case platform::StreamEnd::stalled:
        throw RetryableFailure{
            Error::format("no data received for {}s (stalled connection)", timing.stall_timeout.count())};
      case platform::StreamEnd::broken_body:
        throw RetryableFailure{Error(result.message).context("reading chunk")};
      case platform::StreamEnd::stopped:
      case platform::StreamEnd::complete:
        break;
    }
    if (!file_) throw Error("the response ended before its body began");
    if (std::fflush(file_.get()) != 0) throw Error(errno_text()).context("flush");
    file_.reset();
    if (bytes_done_ < total_) {
      throw RetryableFailure{
          Error::format("connection closed early ({} of {})", format_size(bytes_done_), format_size(total_))};
    }
    return bytes_done_;
  }

private:
  bool start(const platform::HttpHead& head) {
    const long status = head.status;
    if (status == 206) return resume(head);
    if (status >= 200 && status <= 299) return restart(head);
    if (status == 416) {
      retry_ = reject_partial();
    } else if (status == 429 || (status >= 500 && status <= 599)) {
      retry_ = Error::format("HTTP {} from {}", platform::http_status_line(status), url_);
    } else {
      failure_ = Error::format("HTTP {} from {}", platform::http_status_line(status), url_);
    }
    return false;
  }

  // A partial body that does not start where our file ends would corrupt it: it counts as a refusal of
  // the partial file.
  bool resume(const platform::HttpHead& head) {
    const std::optional<std::string_view> range = plain_header(head, "content-range");
    if (!range || content_range_start(*range) != offset_) {
      retry_ = reject_partial();
      return false;
    }
    const std::optional<uint64_t> declared = head.content_length();
    total_ = content_range_total(*range).value_or(offset_ + declared.value_or(0));
    bytes_done_ = offset_;
    std::error_code ec;
    if (fs::exists(partial_, ec)) file_.reset(std::fopen(partial_.c_str(), "ab"));
    return opened();
  }

  bool restart(const platform::HttpHead& head) {
    total_ = head.content_length().value_or(0);
    if (const std::optional<std::string_view> tag = plain_header(head, "etag")) {
      std::ofstream(tag_, std::ios::binary | std::ios::trunc) << *tag;
    }
    bytes_done_ = 0;
    file_.reset(std::fopen(partial_.c_str(), "wb"));
    return opened();
  }

  bool opened() {
    if (!file_) {
      failure_ = Error(errno_text()).context(fmt::format("open {}", partial_.native()));
      return false;
    }
    last_line_ = Clock::now();
    emit_progress(step_, percent_of(bytes_done_, total_), bytes_done_, total_, status_message());
    return true;
  }

  Error reject_partial() {
    remove_quietly(partial_);
    remove_quietly(tag_);
    return Error::format("HTTP 416 from {} — partial file rejected, restarting from scratch", url_);
  }

  bool write(std::string_view chunk) {
    if (chunk.empty()) return true;
    if (std::fwrite(chunk.data(), 1, chunk.size(), file_.get()) != chunk.size()) {
      failure_ = Error(errno_text()).context("writing chunk");
      return false;
    }
    bytes_done_ += chunk.size();
    const uint32_t percent = percent_of(bytes_done_, total_);
    const Clock::time_point now = Clock::now();
    const auto elapsed = std::max(now - last_line_, Clock::duration::zero());
    if ((percent % 2 == 0 && percent != last_percent_ && elapsed >= kLineInterval) ||
        elapsed >= kQuietLineInterval) {
      emit_progress(step_, percent, bytes_done_, total_, status_message());
      last_percent_ = percent;
      last_line_ = now;
    }
    return true;
  }

  std::string status_message() const {
    return fmt::format("{} ({} / {})", label_, format_size(bytes_done_), format_size(total_));
  }

  const std::string& url_;
  const fs::path& partial_;
  const fs::path& tag_;
  std::string_view step_;
  std::string_view label_;
  uint64_t& total_;
  uint64_t offset_ = 0;
  uint64_t bytes_done_ = 0;
  uint32_t last_percent_ = kNoPercent;
  Clock::time_point last_line_;
  File file_{nullptr, std::fclose};
  std::optional<Error> failure_;
  std::optional<Error> retry_;
};

}  // namespace

uint64_t download_resumable(const std::string& url, const fs::path& destination, std::string_view step,
                            std::string_view label, const DownloadTiming& timing) {
  with_context("building HTTP client", [] { platform::load_http_library(); });
  if (const fs::path parent = destination.parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) throw Error(ec.message()).context(fmt::format("mkdir -p {}", parent.native()));
  }
  const fs::path partial = partial_path(destination);
  const fs::path tag = tag_path(destination);
  uint64_t total = 0;
  for (uint32_t attempt = 1;; ++attempt) {
    uint64_t bytes_done = 0;
    try {
      bytes_done = Attempt(url, partial, tag, step, label, total).run(timing);
    } catch (RetryableFailure& retry) {
      if (attempt >= kMaxAttempts) {
        throw std::move(retry.error)
            .context(fmt::format("download failed after {} attempts (partial file kept for resume: {})",
                                 kMaxAttempts, partial.native()));
      }
      const auto delay = timing.backoff[std::min<size_t>(attempt, timing.backoff.size()) - 1];
      const uint64_t size = size_or_zero(partial);
      emit_progress(step, percent_of(size, total), size, total,
                    fmt::format("{} — interrupted, retrying in {}s (attempt {}/{})", label,
                                std::chrono::duration_cast<std::chrono::seconds>(delay).count(), attempt + 1,
                                kMaxAttempts));
      std::this_thread::sleep_for(delay);
      continue;
    }
    std::error_code ec;
    fs::rename(partial, destination, ec);
    if (ec) throw Error(ec.message()).context("rename .part → final");
    remove_quietly(tag);
    emit_progress(step, 100, bytes_done, total,
                  fmt::format("{} — done ({})", label, format_size(bytes_done)));
    return total;
  }
}

}  // namespace zarn::progress
