#pragma once
// Internal to the codec: a pull reader over one JSON text, for the IR's reader. The IR's form needs what a
// general JSON library hides: the raw text of a key (register numbers are read without escapes), objects
// whose repeated keys are an error in one place and the last word in another, a nesting limit of its own,
// and integers refused as soon as they carry a sign, a fraction or an exponent. Every fault throws an
// `Error` that names it with its line and column. One reader belongs to one thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::ir::codec {

class JsonReader {
public:
  JsonReader(std::string_view text, int max_depth) : text_(text), max_depth_(max_depth) {}

  [[noreturn]] void fail(std::string_view problem) const;

  // The next byte after blanks, tabs, line feeds and carriage returns; 0 at the end of the text.
  char peek();
  void expect_end();

  // `member(key)` reads each member's value; `element()` reads each element.
  template <typename Member>
  void object(Member&& member) {
    open('{');
    if (!close_if('}')) {
      do {
        const std::string key = string();
        expect(':');
        member(key);
      } while (next('}'));
    }
  }
  template <typename Element>
  void array(Element&& element) {
    open('[');
    if (!close_if(']')) {
      do element();
      while (next(']'));
    }
  }
  // An object whose keys are read as they stand, without escapes.
  template <typename Member>
  void raw_key_object(Member&& member) {
    open('{');
    if (!close_if('}')) {
      do {
        const std::string_view key = raw_string();
        expect(':');
        member(key);
      } while (next('}'));
    }
  }

  std::string string();
  // A string's content when it holds no escape; an escape fails.
  std::string_view raw_string();
  uint32_t u32();
  // True, having read it, when the next value is `null`.
  bool null();
  // Reads and drops any well-formed value.
  void skip_value();

private:
  void open(char bracket);
  bool close_if(char bracket);
  // After a member or element: true for a comma, false for the closing bracket.
  bool next(char bracket);
  void expect(char c);
  void literal(std::string_view word);
  uint32_t hex4();
  // Reads a number and tells whether it was a plain unsigned integer that fits 32 bits.
  bool number(uint32_t& value);

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
  int max_depth_;
};

// The text of a register key: "0" or digits without a leading zero, up to 4294967295.
bool parse_register_key(std::string_view key, uint32_t& number);

}  // namespace zarn::ir::codec
