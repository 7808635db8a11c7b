#include "shield/detect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn::shield {
namespace {

struct Case {
  std::string text;
  std::vector<std::string> found;  // the texts of the findings of the kind under test, in order
};

std::vector<std::string> found(std::string_view text, FindingKind kind, bool skip_entropy = false) {
  std::vector<std::string> out;
  for (const RawFinding& f : detect_secrets(text, skip_entropy)) {
    if (f.kind == kind) out.emplace_back(text.substr(f.start, f.len));
  }
  return out;
}

void check(FindingKind kind, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(found(c.text, kind), c.found) << kind_info(kind).name << ": " << c.text;
}

const std::string kToken40 = "Zq8Lr2Vn6Xw4Tb9Kc1Md7Hf3Jg5Ps0Yk8Ea2Uo6I";

TEST(Detect, Emails) {
  check(FindingKind::Email,
        {
            {"write to jane.doe+x@corp.io today", {"jane.doe+x@corp.io"}},
            {"ünïcödé jane@corp-mail.co.uk, ok", {"jane@corp-mail.co.uk"}},
            {"ask jane@corp.io.", {}},  // the sentence's full stop joins the domain
            {"ask jane@corp.io .", {"jane@corp.io"}},
            {"a@corp.io b@corp.io", {"a@corp.io", "b@corp.io"}},
            {"noreply@corp.io No-Reply@corp.io", {}},
            {"a@example.com a@EXAMPLE.net a@domain.com a@x.test a@y.invalid a@z.localhost", {}},
            {"a@corp.i a@corp.i0 a@corpio @corp.io a@", {}},
            {"x@@corp.io", {}},
        });
}

TEST(Detect, Phones) {
  check(FindingKind::Phone, {
                                {"call +39 333 1234567 now", {"+39 333 1234567 "}},
                                {"+44 (20) 7946-0958.", {"+44 (20) 7946-0958"}},
                                {"+1 555 123 4567", {}},              // fictional
                                {"+123456789012", {}},                // counting up, 0 after 9
                                {"+444444444444", {}},                // one digit repeated
                                {"+12345678 +1234567890123456", {}},  // too few, too many
                                {"a+b+", {}},
                                {"+2 4 6 8 1 3 5 7 9", {"+2 4 6 8 1 3 5 7 9"}},
                            });
}

TEST(Detect, Ibans) {
  check(FindingKind::Iban, {
                               {"IBAN DE89 3704 0044 0532 0130 00 ok", {"DE89 3704 0044 0532 0130 00"}},
                               {"DE89370400440532013000", {"DE89370400440532013000"}},
                               {"GB82 WEST 1234 5698 7654 32", {"GB82 WEST 1234 5698 7654 32"}},
                               {"DE89  3704 0044 0532 0130 00", {}},  // cut at the double blank: too short
                               {"DE88 3704 0044 0532 0130 00", {}},   // checksum
                               {"xDE89370400440532013000", {}},       // no left boundary
                               {"DEXX370400440532013000", {}},
                           });
}

TEST(Detect, Cards) {
  check(FindingKind::CreditCard,
        {
            {"card 6011009901394242 end", {"6011009901394242 "}},
            {"6011-0099-0139-4242.", {"6011-0099-0139-4242"}},
            {"(54252334301092)", {"54252334301092"}},
            {"4111111111111111 378282246310005 5555555555554444", {}},  // test numbers
            {"6011009901394243", {}},                                   // Luhn
            {"9123456789012348", {}},                                   // no network
            {"id6011009901394242", {}},                                 // no boundary
        });
}

TEST(Detect, FiscalCodes) {
  check(FindingKind::CodiceFiscale,
        {
            {"CF: RSSMRA85T10A562S, ok", {"RSSMRA85T10A562S"}},
            {"RSSMRA85T10A562T", {}},
            {"XRSSMRA85T10A562S RSSMRA85T10A562S1 RSSMRA85T10A562S. RSSMRA85T10A562", {}},
            {"é RSSMRA85T10A562S é", {"RSSMRA85T10A562S"}},
        });
}

TEST(Detect, PrefixedTokens) {
  std::string run36(36, 'a'), run22(22, 'B');
  check(FindingKind::AwsKey, {
                                 {"key=AKIAIOSFODNN7EXAMPLE;", {"AKIAIOSFODNN7EXAMPLE"}},
                                 {"xAKIAIOSFODNN7EXAMPLE", {"AKIAIOSFODNN7EXAMPLE"}},
                                 {"AKIAIOSFODNN7EXAMPLEX AKIAIOSFODNN7exampl AKIAAKIA", {}},
                             });
  check(FindingKind::GithubToken,
        {
            {"gho_" + run36 + " ghp_" + run36 + "1234", {"ghp_" + run36 + "1234", "gho_" + run36}},
            {"ghp_" + run36 + "12345 ghs_" + run36.substr(1), {}},  // 41, 35
            {"github_pat_" + run22, {"github_pat_" + run22}},
            {"github_pat_" + std::string(83, 'c'), {}},
        });
  std::string jwt =
      "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";
  check(FindingKind::Jwt, {
                              {"Bearer " + jwt + "\n", {jwt}},
                              {jwt + ".x", {}},                        // three dots
                              {"eyJhbGciOiJIUzI1NiJ9.eyJz.dozj", {}},  // too short
                          });
}

TEST(Detect, UrlCredentials) {
  check(FindingKind::UrlCredentials,
        {
            {"postgres://admin:s3cr3tpw@db.internal:5432/app", {"admin:s3cr3tpw"}},
            {"a://u:p@h b://v:q@h", {"u:p", "v:q"}},
            {"https://user:${PASSWORD}@host https://user:<password>@host", {}},
            {"https://user:MYPASSWORD@host https://user:pw/x@host", {}},
            {"https://a b:pw@host https://host/path@x https://user:@host", {}},
            // 63 bytes each for user and password at most, so the "@" lies within 128 bytes of the scheme
            {"s://" + std::string(63, 'u') + ":" + std::string(63, 'p') + "@h",
             {std::string(63, 'u') + ":" + std::string(63, 'p')}},
            {"s://" + std::string(63, 'u') + ":" + std::string(64, 'p') + "@h", {}},
            {"s://u:" + std::string(200, 'p') + " t://v:q@h", {"v:q"}},
        });
  // The password, '@' and host also read as an address; both are reported, and callers resolve the overlap.
  EXPECT_EQ(found("https://ann:pw@db.corp.io", FindingKind::Email),
            std::vector<std::string>{"pw@db.corp.io"});
}

TEST(Detect, HighEntropyJudgesTheWholeText) {
  check(FindingKind::HighEntropySecret, {
                                            {kToken40, {kToken40}},
                                            {"\"'" + kToken40 + "`", {kToken40}},
                                            {"the key is " + kToken40, {}},
                                            {kToken40 + "/x", {}},
                                            {"aB3dE5f7A9b1C2d4E6f8a0B1c3D5e7F9", {}},  // hexadecimal
                                            {"aA1aA1aA1aA1aA1aA1aA1aA1aA1", {}},       // low entropy
                                            {kToken40.substr(0, 23), {}},
                                        });
  // Names, alphabets and digests are high in entropy but no secret; a token cut by dots still is one.
  const std::string jwt_like = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.Xk9mQ2pL7vR4tN8wB3zJ6hF1";
  check(FindingKind::HighEntropySecret,
        {
            {"'django.contrib.auth.hashers.PBKDF2PasswordHasher'", {}},
            {"gis_tests.geogapp.tests.GeographyTest.test02_distance_lookup", {}},
            {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", {}},
            {"23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz", {}},
            {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", {}},
            {"sha384-oqVuAfXRKap7fdgcCY5uykM6R9GqQ8Kuxy9rx7HNQlGYl1kPzQho1wx4JwY8wC", {}},
            {jwt_like, {jwt_like}},
            {"Config." + kToken40, {"Config." + kToken40}},
            {"conf.." + kToken40, {"conf.." + kToken40}},
        });
  EXPECT_TRUE(found(kToken40, FindingKind::HighEntropySecret, true).empty());
}

TEST(Detect, PublicIps) {
  check(FindingKind::PublicIp,
        {
            {"server 100.64.12.34 up", {"100.64.12.34"}},
            {"v100.64.12.34", {"100.64.12.34"}},
            {"172.32.10.10,203.0.114.50", {"172.32.10.10", "203.0.114.50"}},
            {"1.2.3.4 8.8.8.8 10.0.0.1 127.0.0.10 224.10.10.10 0.10.10.10", {}},
            {"169.254.10.10 172.20.10.10 192.168.1.20 192.0.2.10 198.51.100.7 203.0.113.50", {}},
            {"256.10.10.10 100.64.12.34.5 100.64.12.3456 x100.64.12.34 100.64.12.34.", {}},
            {"100.64.12", {}},
        });
}

TEST(Detect, FindingsComeGroupedByRule) {
  std::string text = "AKIAIOSFODNN7EXAMPLE jane@corp.io 100.64.12.34 +39 333 1234567";
  std::vector<FindingKind> kinds;
  for (const RawFinding& f : detect_secrets(text, true)) kinds.push_back(f.kind);
  EXPECT_EQ(kinds, (std::vector<FindingKind>{FindingKind::Email, FindingKind::Phone, FindingKind::AwsKey,
                                             FindingKind::PublicIp}));
  EXPECT_TRUE(detect_secrets("", false).empty());
}

}  // namespace
}  // namespace zarn::shield
