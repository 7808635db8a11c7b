#include "ir/codec/json_reader.hpp"

#include <algorithm>
#include <limits>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::ir::codec {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void JsonReader::fail(std::string_view problem) const {
  const std::string_view before = text_.substr(0, std::min(pos_, text_.size()));
  const size_t line = static_cast<size_t>(std::ranges::count(before, '\n')) + 1;
  const size_t line_start = before.rfind('\n');
  const size_t column = before.size() - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  throw Error::format("{} at line {} column {}", problem, line, column);
}

char JsonReader::peek() {
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

void JsonReader::expect_end() {
  if (peek() != '\0' || pos_ < text_.size()) fail("trailing characters");
}

void JsonReader::expect(char c) {
  if (peek() != c) fail(fmt::format("expected '{}'", c));
  ++pos_;
}

void JsonReader::open(char bracket) {
  expect(bracket);
  if (++depth_ > max_depth_) fail("nesting too deep");
}

bool JsonReader::close_if(char bracket) {
  if (peek() != bracket) return false;
  ++pos_;
  --depth_;
  return true;
}

bool JsonReader::next(char bracket) {
  if (peek() == ',') {
    ++pos_;
    return true;
  }
  if (close_if(bracket)) return false;
  fail(fmt::format("expected ',' or '{}'", bracket));
}

void JsonReader::literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) fail("expected a value");
  pos_ += word.size();
}

bool JsonReader::null() {
  if (peek() != 'n') return false;
  literal("null");
  return true;
}

uint32_t JsonReader::hex4() {
  if (pos_ + 4 > text_.size()) fail("truncated escape");
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = text_[pos_++];
    const char lower = static_cast<char>(c | 0x20);
    if (is_digit(c)) {
      value = value * 16 + static_cast<uint32_t>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      value = value * 16 + static_cast<uint32_t>(lower - 'a' + 10);
    } else {
      fail("invalid escape");
    }
  }
  return value;
}

std::string JsonReader::string() {
  expect('"');
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) fail("unterminated string");
    const char c = text_[pos_];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
    ++pos_;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos_ >= text_.size()) fail("unterminated string");
    switch (text_[pos_++]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t code = hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) fail("lone surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("lone surrogate");
          pos_ += 2;
          const char32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        text::append_utf8(out, code);
        break;
      }
      default:
        fail("invalid escape");
    }
  }
  if (!text::is_valid_utf8(out)) fail("invalid UTF-8 in a string");
  ++pos_;
  return out;
}

std::string_view JsonReader::raw_string() {
  expect('"');
  const size_t start = pos_;
  const size_t end = text_.find_first_of("\"\\", start);
  if (end == std::string_view::npos) fail("unterminated string");
  if (text_[end] == '\\') {
    pos_ = end;
    fail("escape in a register number");
  }
  pos_ = end + 1;
  return text_.substr(start, end - start);
}

bool JsonReader::number(uint32_t& value) {
  const size_t start = pos_;
  const bool negative = pos_ < text_.size() && text_[pos_] == '-';
  if (negative) ++pos_;
  const size_t digits = pos_;
  while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  if (pos_ == digits || (text_[digits] == '0' && pos_ - digits > 1)) fail("invalid number");
  const bool plain = !negative && parse_register_key(text_.substr(digits, pos_ - digits), value);
  bool fraction = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    fraction = true;
    const size_t from = ++pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    if (pos_ == from) fail("invalid number");
  }
  if (pos_ < text_.size() && (text_[pos_] | 0x20) == 'e') {
    fraction = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    const size_t from = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    if (pos_ == from) fail("invalid number");
  }
  if (pos_ == start) fail("invalid number");
  return plain && !fraction;
}

uint32_t JsonReader::u32() {
  const char c = peek();
  if (c != '-' && !is_digit(c)) fail("expected an integer");
  const size_t start = pos_;
  uint32_t value = 0;
  if (!number(value)) {
    pos_ = start;
    fail("expected an integer from 0 to 4294967295");
  }
  return value;
}

void JsonReader::skip_value() {
  switch (peek()) {
    case '{':
      object([&](const std::string&) { skip_value(); });
      return;
    case '[':
      array([&] { skip_value(); });
      return;
    case '"':
      string();
      return;
    case 't':
      literal("true");
      return;
    case 'f':
      literal("false");
      return;
    case 'n':
      literal("null");
      return;
    default: {
      uint32_t ignored = 0;
      if (peek() != '-' && !is_digit(peek())) fail("expected a value");
      number(ignored);
    }
  }
}

bool parse_register_key(std::string_view key, uint32_t& number) {
  if (key.empty() || (key[0] == '0' && key.size() > 1)) return false;
  uint64_t value = 0;
  for (const char c : key) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return false;
  }
  number = static_cast<uint32_t>(value);
  return true;
}

}  // namespace zarn::ir::codec
