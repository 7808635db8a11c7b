#include "shield/mask.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "shield/detect.hpp"

namespace zarn::shield {
namespace {

const std::string kKeyBody = "MIIEpAIBAAKCAQEA3Tz2mr7SZiAMfQyuvBjM\nq9rF0xkQ2w8bVYhT5uLcN1sK\n";

std::string pem(std::string_view label) {
  return "-----BEGIN " + std::string(label) + "-----\n" + kKeyBody + "-----END " + std::string(label) +
         "-----\n";
}

std::vector<std::string> private_keys(std::string_view text) {
  std::vector<std::string> out;
  for (const RawFinding& f : detect_secrets(text, true))
    if (f.kind == FindingKind::PrivateKey) out.emplace_back(text.substr(f.start, f.len));
  return out;
}

TEST(Mask, CountsCharacters) {
  struct Case {
    std::string_view text, masked;
  };
  constexpr Case kCases[] = {
      {"", ""},
      {"abc", "***"},
      {"abcdef", "******"},
      {"abcdefg", "abc***fg"},
      {"ghp_0123456789abcdefXY", "ghp***XY"},
      {"éééééé", "******"},      // 12 bytes, 6 characters
      {"пароль12", "пар***12"},  // 14 bytes, 8 characters
      {"a😀b€cde😀", "a😀b***e😀"},
  };
  for (const Case& c : kCases) EXPECT_EQ(mask_text(c.text), c.masked) << c.text;
}

TEST(Mask, ValuesOfSensitiveKeys) {
  struct Case {
    std::string_view text, masked;
  };
  constexpr Case kCases[] = {
      {R"({"password": "correcthorsebattery12"})", R"({"password": "cor***12"})"},
      {"db_password = hunter2hunter2", "db_password = hun***r2"},
      {"PASSWORD_HASH: 'abcdefgh1', next", "PASSWORD_HASH: 'abc***h1', next"},
      {"tokenizer=wordpiece1 x", "tokenizer=wor***e1 x"},
      {"Authorization: Bearer abcdefghijklmnop", "Authorization: Bearer abc***op"},
      {"api-key=\\\"k3yk3yk3y\\\"", "api-key=\\\"k3y***3y\\\""},
      {R"({\"password\":\"hunter2hunter2\"})", R"({\"password\":\"hun***r2\"})"},  // escaped JSON
      {"password: пароль-секрет;", "password: пар***ет;"},
      // Left alone: a longer word, no separator, short, references and templates, "undefined".
      {"mypassword=abcdefgh1", "mypassword=abcdefgh1"},
      {"password is hunter2hunter2", "password is hunter2hunter2"},
      {"password=short1", "password=short1"},
      {"password: ${DB_PASSWORD} secret=<your-secret> token={{ vault }}",
       "password: ${DB_PASSWORD} secret=<your-secret> token={{ vault }}"},
      {"password: UNDEFINED", "password: UNDEFINED"},
      {"password", "password"},
  };
  for (const Case& c : kCases) EXPECT_EQ(mask_secrets(c.text), c.masked) << c.text;
}

TEST(Mask, DetectorSecretsButNotPersonalData) {
  EXPECT_EQ(mask_secrets("use AKIAIOSFODNN7EXAMPLE now"), "use AKI***LE now");
  EXPECT_EQ(mask_secrets("db postgres://admin:s3cr3tpw@db"), "db postgres://adm***pw@db");
  std::string personal = "jane@corp.io +39 333 1234567 100.64.12.34 DE89370400440532013000";
  EXPECT_EQ(mask_secrets(personal), personal);
  std::string plain = "nothing here \xFF\xFE";
  EXPECT_EQ(mask_secrets(plain), plain);
}

TEST(Mask, OverlappingSecretsAreMaskedAsOne) {
  // Each pair starts at one place; masking only the shorter would leave the rest of the longer in the clear.
  std::string key = "secret=" + pem("RSA PRIVATE KEY");
  std::string masked = mask_secrets(key);
  EXPECT_EQ(masked, "secret=---***--\n\n\n\n");  // the block's line feeds stay, after its mask
  EXPECT_EQ(mask_secrets("https://AKIAIOSFODNN7EXAMPLE:hunter2hunter2@host"), "https://AKI***r2@host");
  // Ranges that only touch stay apart.
  EXPECT_EQ(mask_secrets("AKIAIOSFODNN7EXAMPLE AKIAIOSFODNN7EXAMPLF"), "AKI***LE AKI***LF");
}

TEST(Mask, EveryPrivateKeyBlockCounts) {
  std::string two = pem("RSA PRIVATE KEY") + "between\n" + pem("OPENSSH PRIVATE KEY");
  EXPECT_EQ(private_keys(two).size(), 2u);
  EXPECT_EQ(mask_secrets(two).find(kKeyBody.substr(0, 12)), std::string::npos);

  // A certificate before a key is reported with it, and the key itself still is.
  std::string cert_then_key = pem("CERTIFICATE") + pem("EC PRIVATE KEY");
  std::vector<std::string> keys = private_keys(cert_then_key);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].starts_with("-----BEGIN CERTIFICATE"));
  EXPECT_TRUE(keys[1].starts_with("-----BEGIN EC PRIVATE KEY"));
  EXPECT_EQ(mask_secrets(cert_then_key), "---***--" + std::string(8, '\n'));

  EXPECT_TRUE(private_keys(pem("CERTIFICATE")).empty());
  EXPECT_EQ(private_keys(pem("PRIVATE KEY") + pem("CERTIFICATE")).size(), 1u);
  std::string unended = "x -----BEGIN ENCRYPTED PRIVATE KEY-----\n" + kKeyBody;
  EXPECT_EQ(private_keys(unended), std::vector<std::string>{unended.substr(2)});
}

TEST(Mask, PrivateKeyEndsOnACharacterBoundary) {
  // 40 bytes past "END " fall inside the euro sign.
  std::string text = pem("RSA PRIVATE KEY") + "abcdefghijklmn€ tail";
  size_t reach = text.find("END ") + 40;
  ASSERT_FALSE(text::is_char_boundary(text, reach));
  EXPECT_EQ(private_keys(text), std::vector<std::string>{text.substr(0, text.find(" tail"))});
  std::string masked = mask_secrets(text);
  EXPECT_TRUE(text::is_valid_utf8(masked));
  EXPECT_EQ(masked, "---***n€\n\n\n\n tail");
}

TEST(Mask, StaysLinearOnRepeatedKeys) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "_password=";
  text += "hunter2hunter2";
  // Each occurrence's value runs to the end of the text; they merge into one.
  EXPECT_EQ(mask_secrets(text), "_password=_pa***r2");
}

}  // namespace
}  // namespace zarn::shield
