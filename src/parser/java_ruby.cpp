// The declarations of Java and Ruby files, by the body-scoped walk: types, and the methods in their bodies.

#include <array>

#include "parser/body_walk.hpp"

namespace zarn::parser {
namespace {

constexpr std::array<std::string_view, 4> kJavaTypes{"class_declaration", "interface_declaration",
                                                     "enum_declaration", "record_declaration"};
constexpr std::array<std::string_view, 3> kJavaBodies{"class_body", "interface_body", "enum_body"};
constexpr std::array<std::string_view, 2> kJavaCallables{"method_declaration", "constructor_declaration"};

constexpr std::array<std::string_view, 2> kRubyTypes{"class", "module"};
constexpr std::array<std::string_view, 1> kRubyBodies{"body_statement"};
constexpr std::array<std::string_view, 2> kRubyCallables{"method", "singleton_method"};

constexpr BodyWalkRules kJava{.language = "java",
                              .type_kinds = kJavaTypes,
                              .body_kinds = kJavaBodies,
                              .callable_kinds = kJavaCallables};
constexpr BodyWalkRules kRuby{.language = "ruby",
                              .type_kinds = kRubyTypes,
                              .body_kinds = kRubyBodies,
                              .first_body_only = true,
                              .callable_kinds = kRubyCallables};

}  // namespace

void extract_java(const SourceFile& file, ParseResult& out) {
  body_walk(file.root, file.text, file.path, kJava, std::nullopt, out);
}

void extract_ruby(const SourceFile& file, ParseResult& out) {
  body_walk(file.root, file.text, file.path, kRuby, std::nullopt, out);
}

}  // namespace zarn::parser
