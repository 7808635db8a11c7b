// Numbers with a checksum: bank accounts (IBAN), payment cards and Italian fiscal codes.

#include <array>
#include <string>

#include "shield/rules/rules.hpp"

namespace zarn::shield::rules {
namespace {

constexpr size_t kIbanMinChars = 15;
constexpr size_t kIbanMaxChars = 34;
constexpr size_t kIbanHeadChars = 4;  // country code and check digits, moved to the end for the checksum
constexpr int kIbanModulus = 97;

constexpr size_t kCardMinDigits = 13;
constexpr size_t kCardMaxDigits = 19;
// The card networks' published test numbers, which appear in code and documentation everywhere.
constexpr std::array<std::string_view, 8> kTestCardNumbers = {
    "378282246310005",  "371449635398431",  "4242424242424242", "4111111111111111",
    "4012888888881881", "5555555555554444", "5105105105105100", "6011111111111117"};

// A for a letter, 9 for a digit.
constexpr std::string_view kFiscalCodeShape = "AAAAAA99A99A999A";
// Values of the characters in odd positions, for 0-9 and for A-Z alike (digit n counts as the n-th letter).
constexpr std::array<int, 26> kFiscalOddValues = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                                  20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
constexpr int kAlphabet = 26;

bool is_iban_char(char c) {
  return is_upper(c) || is_digit(c);
}

// The characters of a candidate from `start`, a single blank between two of them passed over; sets `end`
// just past the last one taken.
std::string collect_iban(std::string_view s, size_t start, size_t& end) {
  std::string chars;
  for (size_t i = start; i < s.size() && chars.size() < kIbanMaxChars; ++i) {
    bool lone_blank = s[i] == ' ' && !chars.empty() && i + 1 < s.size() && is_iban_char(s[i + 1]);
    if (lone_blank) continue;
    if (!is_iban_char(s[i])) break;
    chars += s[i];
    end = i + 1;
  }
  return chars;
}

bool is_valid_iban(std::string_view chars) {
  if (chars.size() < kIbanMinChars || !is_digit(chars[2]) || !is_digit(chars[3])) return false;
  std::string rotated =
      std::string(chars.substr(kIbanHeadChars)) + std::string(chars.substr(0, kIbanHeadChars));
  int remainder = 0;
  for (char c : rotated) {
    remainder = is_digit(c) ? (remainder * 10 + digit_value(c)) % kIbanModulus
                            : (remainder * 100 + (c - 'A' + 10)) % kIbanModulus;
  }
  return remainder == 1;
}

bool passes_luhn(std::string_view digits) {
  int sum = 0;
  bool doubled = false;
  for (size_t i = digits.size(); i-- > 0; doubled = !doubled) {
    int d = digit_value(digits[i]);
    if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  return sum % 10 == 0;
}

bool has_card_prefix(std::string_view digits) {
  return digits[0] == '4' || digits[0] == '5' || digits.starts_with("34") || digits.starts_with("37") ||
         digits.starts_with("6011");
}

bool is_card_number(std::string_view digits) {
  if (digits.size() < kCardMinDigits || digits.size() > kCardMaxDigits) return false;
  if (!passes_luhn(digits) || !has_card_prefix(digits)) return false;
  for (std::string_view test : kTestCardNumbers)
    if (digits == test) return false;
  return true;
}

bool is_valid_fiscal_code(std::string_view code) {
  for (size_t i = 0; i < kFiscalCodeShape.size(); ++i) {
    if (kFiscalCodeShape[i] == 'A' ? !is_upper(code[i]) : !is_digit(code[i])) return false;
  }
  int sum = 0;
  for (size_t i = 0; i + 1 < kFiscalCodeShape.size(); ++i) {
    int index = is_digit(code[i]) ? digit_value(code[i]) : code[i] - 'A';
    sum += i % 2 == 0 ? kFiscalOddValues[static_cast<size_t>(index)] : index;  // i = 0 is the first, odd
  }
  return code.back() == static_cast<char>('A' + sum % kAlphabet);
}

}  // namespace

void find_ibans(std::string_view s, Findings& out) {
  for (size_t p = 0; p + kIbanMinChars <= s.size();) {
    if (!left_boundary(s, p) || !is_upper(s[p]) || !is_upper(s[p + 1])) {
      ++p;
      continue;
    }
    size_t end = p;
    if (is_valid_iban(collect_iban(s, p, end))) {
      record(out, p, end, FindingKind::Iban);
      p = end;
    } else {
      p += 2;
    }
  }
}

void find_cards(std::string_view s, Findings& out) {
  for (size_t p = 0; p < s.size();) {
    if (!is_digit(s[p]) || !left_boundary(s, p)) {
      ++p;
      continue;
    }
    std::string digits;
    size_t end = p;
    for (; end < s.size() && digits.size() < kCardMaxDigits; ++end) {
      if (is_digit(s[end])) {
        digits += s[end];
      } else if (s[end] != ' ' && s[end] != '-') {
        break;
      }
    }
    if (is_card_number(digits)) {
      record(out, p, end, FindingKind::CreditCard);
      p = end;
    } else {
      ++p;
    }
  }
}

void find_fiscal_codes(std::string_view s, Findings& out) {
  const size_t length = kFiscalCodeShape.size();
  for (size_t p = 0; p + length <= s.size(); ++p) {
    if (left_boundary(s, p) && right_boundary(s, p + length) && is_valid_fiscal_code(s.substr(p, length))) {
      record(out, p, p + length, FindingKind::CodiceFiscale);
    }
  }
}

}  // namespace zarn::shield::rules
