#include "lsp/jsonrpc.hpp"

#include <algorithm>
#include <utility>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "platform/pipe_exchange.hpp"
#include "platform/system.hpp"

namespace zarn::lsp {
namespace {

constexpr std::string_view kTerminator = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length";

// A message's id as the protocol allows it: an integer within 64 signed bits, or a text.
bool is_request_id(const Json& id) {
  return id.is_number_integer() && !(id.is_number_unsigned() && id.get<uint64_t>() > INT64_MAX);
}

Json reply_result(std::string_view method, const Json& message) {
  if (method != "workspace/configuration") return nullptr;
  size_t count = 1;
  const auto params = message.find("params");
  if (params != message.end() && params->is_object()) {
    const auto items = params->find("items");
    if (items != params->end() && items->is_array() && !items->empty()) count = items->size();
  }
  return Json(std::vector<Json>(count, nullptr));
}

}  // namespace

std::optional<size_t> FrameReader::body_length(std::string_view header) {
  const std::string text = text::to_valid_utf8(header);
  std::string_view rest = text;
  for (;;) {
    const size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) break;
    if (text::equals_ignore_ascii_case(text::trim(line.substr(0, colon)), kLengthName)) {
      const std::optional<uint64_t> length = text::parse_unsigned_decimal(text::trim(line.substr(colon + 1)));
      if (!length) break;
      if (*length > kMaxBodyBytes) {
        failure_ = "LSP body too large";
        return std::nullopt;
      }
      return static_cast<size_t>(*length);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  failure_ = "missing Content-Length";
  return std::nullopt;
}

std::optional<Json> FrameReader::next() {
  while (!failure_) {
    if (!pending_body_) {
      const size_t end = buffer_.find(kTerminator);
      const size_t header_bytes = end == std::string::npos ? buffer_.size() : end + kTerminator.size();
      if (header_bytes > kMaxHeaderBytes || (end == std::string::npos && buffer_.size() >= kMaxHeaderBytes)) {
        failure_ = "LSP header too large";
        break;
      }
      if (end == std::string::npos) return std::nullopt;
      pending_body_ = body_length(std::string_view(buffer_).substr(0, end + 2));
      if (!pending_body_) break;
      buffer_.erase(0, header_bytes);
    }
    if (buffer_.size() < *pending_body_) return std::nullopt;
    std::optional<Json> message = json::try_parse(std::string_view(buffer_).substr(0, *pending_body_),
                                                  {.reject_duplicate_keys = false});
    buffer_.erase(0, *pending_body_);
    pending_body_.reset();
    if (!message) {
      failure_ = "LSP body is not JSON";
      break;
    }
    return message;
  }
  buffer_.clear();
  return std::nullopt;
}

std::string frame_message(const Json& message) {
  const std::string body = json::compact(message);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Duration request_budget() {
  const std::optional<std::string> value = platform::get_env("ZARN_LSP_REQ_TIMEOUT_MS");
  if (!value) return kDefaultRequestBudget;
  const std::optional<uint64_t> millis = text::parse_unsigned_decimal(*value);
  if (!millis) return kDefaultRequestBudget;
  return *millis > static_cast<uint64_t>(kFarAhead.count()) ? kFarAhead : Duration(*millis);
}

LspClient LspClient::start(platform::ChildProcess child) {
  if (!child.in()) throw Error("no stdin");
  if (!child.out()) throw Error("no stdout");
  platform::set_nonblocking(child.in().get());
  platform::set_nonblocking(child.out().get());
  return LspClient(std::move(child));
}

LspClient::LspClient(platform::ChildProcess child) : child_(std::move(child)) {}
LspClient::LspClient(LspClient&&) noexcept = default;
LspClient::~LspClient() = default;

bool LspClient::pump(const std::function<bool()>& done, Clock::time_point deadline) {
  bool first = true;
  while (!done()) {
    const bool can_write = !outgoing_.empty() && !input_closed_;
    const bool can_read = !server_gone();
    if ((!can_write && !can_read) || (!first && Clock::now() >= deadline)) return false;
    first = false;
    const platform::ExchangeResult moved =
        platform::exchange(can_write ? child_->in().get() : -1, outgoing_,
                           can_read ? child_->out().get() : -1, incoming_, deadline);
    outgoing_.erase(0, moved.written);
    if (moved.input_closed) {
      input_closed_ = true;
      outgoing_.clear();
    }
    if (!incoming_.empty()) {
      frames_.feed(incoming_);
      incoming_.clear();
      while (std::optional<Json> message = frames_.next()) dispatch(std::move(*message));
    }
    if (moved.output_ended) output_ended_ = true;
  }
  return true;
}

void LspClient::dispatch(Json message) {
  if (!message.is_object() || message.empty()) return;
  const auto id = message.find("id");
  const bool has_method = message.contains("method");
  const bool numeric_id = id != message.end() && is_request_id(*id);
  if (has_method && id != message.end() && (numeric_id || id->is_string())) {
    answer(*id, message);
  } else if (numeric_id && !has_method) {
    if (id->get<int64_t>() < 0) return;
    if (const auto waiting = awaited_.find(id->get<uint64_t>());
        waiting != awaited_.end() && !waiting->second) {
      waiting->second = std::move(message);
    }
  } else if (has_method) {
    if (notifications_.size() >= kMaxQueuedNotifications) notifications_.pop_front();
    notifications_.push_back(std::move(message));
  }
}

// A server waits for its requests to be answered; we answer each at once and keep nothing of it.
void LspClient::answer(const Json& id, const Json& message) {
  const Json& method = message.at("method");
  const std::string_view name =
      method.is_string() ? method.get_ref<const std::string&>() : std::string_view();
  if (input_closed_) return;
  outgoing_ += frame_message(Json{{"id", id}, {"jsonrpc", "2.0"}, {"result", reply_result(name, message)}});
}

void LspClient::write_message(const Json& message, Clock::time_point deadline) {
  if (input_closed_) throw Error("the language server has closed its input");
  outgoing_ += frame_message(message);
  pump([this] { return outgoing_.empty() || input_closed_; }, deadline);
  if (input_closed_) throw Error("the language server has closed its input");
  if (!outgoing_.empty()) throw Error("timed out writing to the language server");
}

void LspClient::notify(std::string_view method, const Json& params) {
  const Clock::time_point deadline = Clock::now() + request_budget();
  write_message(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}, deadline);
}

Json LspClient::request(std::string_view method, const Json& params) {
  return request_until(method, params, Clock::now() + request_budget());
}

namespace {

// The reply's "result", null when it has none; its "error" thrown.
Json result_of(std::string_view method, const Json& reply) {
  if (const auto error = reply.find("error"); error != reply.end()) {
    throw Error::format("LSP {} error: {}", method, json::compact(*error));
  }
  const auto result = reply.find("result");
  return result == reply.end() ? Json(nullptr) : *result;
}

}  // namespace

Json LspClient::request_until(std::string_view method, const Json& params, Clock::time_point deadline) {
  const uint64_t id = next_id_++;
  if (server_gone()) throw Error::format("LSP {} timed out / closed", method);
  write_message(Json{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", params}}, deadline);
  std::optional<Json>& reply = awaited_[id];
  pump([&] { return reply.has_value(); }, deadline);
  std::optional<Json> got = std::move(reply);
  awaited_.clear();
  if (!got) throw Error::format("LSP {} timed out / closed", method);
  return result_of(method, *got);
}

std::vector<std::optional<Json>> LspClient::request_all(std::string_view method,
                                                        const std::vector<Json>& params) {
  std::vector<std::optional<Json>> results(params.size());
  if (params.empty() || server_gone() || input_closed_) return results;
  const Clock::time_point deadline = Clock::now() + request_budget();
  const uint64_t first = next_id_;
  for (const Json& each : params) {
    const uint64_t id = next_id_++;
    awaited_[id];
    outgoing_ += frame_message(Json{{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", each}});
  }
  pump(
      [this] {
        return std::ranges::all_of(awaited_, [](const auto& each) { return each.second.has_value(); });
      },
      deadline);
  for (size_t i = 0; i < params.size(); ++i) {
    std::optional<Json>& reply = awaited_[first + i];
    if (!reply) continue;
    try {
      results[i] = result_of(method, *reply);
    } catch (const Error&) {
      // An error reply counts as no answer, as a lone request's error does to its callers.
    }
  }
  awaited_.clear();
  return results;
}

bool LspClient::wait_for_notification(std::string_view method, Duration budget) {
  const Clock::time_point deadline = Clock::now() + std::min(budget, kFarAhead);
  for (;;) {
    while (!notifications_.empty()) {
      const Json message = std::move(notifications_.front());
      notifications_.pop_front();
      const auto name = message.find("method");
      if (name != message.end() && name->is_string() && *name == method) return true;
    }
    if (!pump([this] { return !notifications_.empty(); }, deadline)) return false;
  }
}

void LspClient::shutdown() {
  const Clock::time_point deadline = Clock::now() + kShutdownBudget;
  try {
    request_until("shutdown", nullptr, deadline);
    write_message(Json{{"jsonrpc", "2.0"}, {"method", "exit"}, {"params", nullptr}}, deadline);
  } catch (const Error&) {
    // A server that will not say goodbye is killed all the same.
  }
  child_.reset();
  input_closed_ = output_ended_ = true;
}

}  // namespace zarn::lsp
