// The masking of what a parse hands to the index: code masked as code, prose as prose, lines kept.

#include "parser/node_secrets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zarn::parser {
namespace {

constexpr std::string_view kToken =
    "q7Xk2LmP9vRt4ZsW8nYb3HcJ6fDg1AeQ5uKo0TiM";  // 40 random letters and digits

TEST(NodeSecrets, CodeIsMaskedAsCode) {
  struct Case {
    std::string_view language;
    std::string code, masked;
  };
  const std::string token(kToken);
  const Case kCases[] = {
      // A sensitive key's value counts when it is a literal, not when it is code.
      {"python", "password = \"hunter2hunter2\"", "password = \"hun***r2\""},
      {"python", "password = read_password_from(vault)", "password = read_password_from(vault)"},
      {"typescript", "const auth = new AuthService(config);", "const auth = new AuthService(config);"},
      {"go", "// token: abcdefgh12345\nx := 1", "// token: abc***45\nx := 1"},
      {"python", "\"\"\"Log in.\n\npassword: hunter2hunter2\n\"\"\"",
       "\"\"\"Log in.\n\npassword: hun***r2\n\"\"\""},
      // The detector's shapes count anywhere; the high-entropy rule judges one literal at a time.
      {"rust", "let k = AKIAQ2WERTYUIOPASDFG;", "let k = AKI***FG;"},
      {"java", "String t = \"" + token + "\"; f(x);", "String t = \"q7X***iM\"; f(x);"},
      // A private key block stops at its END boundary, and its lines stay.
      {"rust",
       "let k = \"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\";\nf();",
       "let k = \"---***--\n\n\";\nf();"},
      // Credentials must be one token: these are the code around a URL template.
      {"python", "return 'http://%s:%s' % (host, port)\n\n@classproperty",
       "return 'http://%s:%s' % (host, port)\n\n@classproperty"},
      {"go", "u := \"postgres://admin:s3cr3tpw@db\"", "u := \"postgres://adm***pw@db\""},
      // Without a language's comment rules the text is masked whole, as prose.
      {"markdown", "password: hunter2hunter2", "password: hun***r2"},
  };
  for (const Case& c : kCases) EXPECT_EQ(mask_source_secrets(c.code, c.language), c.masked) << c.code;
}

TEST(NodeSecrets, EveryStoredTextOfANodeAndNothingElse) {
  std::vector<db::Node> nodes(1);
  db::Node& node = nodes[0];
  node.name = "connect";
  node.fqn = "a.py::connect";
  node.language = "python";
  node.signature = "def connect(password=\"hunter2hunter2\")";
  node.return_type = "\"AKIAQ2WERTYUIOPASDFG\"";
  node.docstring = "Connects. token: abcdefgh12345";
  node.raw_body = "def connect(password=\"hunter2hunter2\"):\n    return connect_with(password)\n";
  mask_node_secrets(nodes);
  EXPECT_EQ(node.signature, "def connect(password=\"hun***r2\")");
  EXPECT_EQ(node.return_type, "\"AKI***FG\"");
  EXPECT_EQ(node.docstring, "Connects. token: abc***45");
  EXPECT_EQ(node.raw_body, "def connect(password=\"hun***r2\"):\n    return connect_with(password)\n");
  EXPECT_EQ(node.name, "connect");
  // Masking twice changes nothing: a stored text synced again hashes the same.
  std::vector<db::Node> again = nodes;
  mask_node_secrets(again);
  EXPECT_EQ(again, nodes);
}

TEST(NodeSecrets, FilesReadFromDiskByTheirPath) {
  EXPECT_EQ(mask_file_secrets("x = f(password)\ny = \"AKIAQ2WERTYUIOPASDFG\"\n", "src/a.py"),
            "x = f(password)\ny = \"AKI***FG\"\n");
  EXPECT_EQ(mask_file_secrets("secret=hunter2hunter2\n", "notes.txt"), "secret=hun***r2\n");
}

}  // namespace
}  // namespace zarn::parser
