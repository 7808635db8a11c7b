#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kR = R"(library(dplyr)
source("helpers.R")

area <- function(r) {
  inner <- function(x) x
  pi * r^2
}
perimeter = function(r) 2 * pi * r
shapes$circle <- function() "circle"
count <- 5
if (TRUE) {
  hidden <- function() 1
}
)";

constexpr std::string_view kHcl = R"(terraform {
  required_version = ">= 1.0"
}

resource "aws_instance" "web" {
  ami = "ami-123"
  lifecycle {
    create_before_destroy = true
  }
}

locals {
  region = "eu-west-1"
}

module "" "x" {}
output "" {}
)";

constexpr std::string_view kDockerfile =
    "from alpine:3.19\n"
    "run apk add --no-cache curl \\\n"
    "    git\n"
    "# a comment\n"
    "RUN echo done\n"
    "CMD [\"sh\"]\n";

TEST(ConfigExtractors, NodesAndImportsOfEachLanguage) {
  struct Case {
    std::string_view path;
    std::string_view source;
    List rows;
    List imports;
  };
  const Case cases[] = {
      {"R/shapes.R",
       kR,
       {"function|R/shapes.R::area", "function|R/shapes.R::perimeter", "function|R/shapes.R::shapes$circle"},
       {"dplyr@1", "helpers.R@2"}},
      {"infra/main.tf",
       kHcl,
       {"terraform|infra/main.tf::terraform", "resource|infra/main.tf::resource.aws_instance.web",
        "locals|infra/main.tf::locals", "module|infra/main.tf::module..x", "output|infra/main.tf::output"},
       {}},
      {"docker/Dockerfile",
       kDockerfile,
       {"directive|docker/Dockerfile::FROM_1", "directive|docker/Dockerfile::RUN_2",
        "directive|docker/Dockerfile::RUN_5", "directive|docker/Dockerfile::CMD_6"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ParseResult result = parse_source(c.source, c.path, "");
    EXPECT_EQ(rows(result), c.rows);
    EXPECT_EQ(import_rows(result), c.imports);
    EXPECT_TRUE(result.relations.empty());
  }
}

TEST(ConfigExtractors, NodeFields) {
  const ParseResult r = parse_source(kR, "shapes.R", "");
  const db::Node& area = named(r, "area");
  EXPECT_EQ(area.signature, "area <- function(r) {");
  EXPECT_EQ(area.start_line, 4u);
  EXPECT_EQ(area.end_line, 7u);
  EXPECT_TRUE(area.is_exported);
  EXPECT_EQ(area.language, "r");
  EXPECT_TRUE(parse_source(std::string(200, 'f') + " <- function() 1\n", "a.R", "").nodes.empty());

  const ParseResult hcl = parse_source(kHcl, "main.tf", "");
  const db::Node& web = named(hcl, "resource.aws_instance.web");
  EXPECT_EQ(web.signature, "resource \"aws_instance\" \"web\" {");
  EXPECT_EQ(web.start_line, 5u);
  EXPECT_EQ(web.end_line, 10u);
  EXPECT_EQ(web.raw_body->substr(0, 8), "resource");

  const ParseResult docker = parse_source(kDockerfile, "Dockerfile", "");
  ASSERT_EQ(docker.nodes.size(), 4u);
  const db::Node& run = docker.nodes[1];
  EXPECT_EQ(run.name, "RUN");
  EXPECT_EQ(run.signature, "run apk add --no-cache curl \\");
  EXPECT_EQ(run.start_line, 2u);
  EXPECT_EQ(run.end_line, 3u);
  EXPECT_EQ(docker.nodes[2].name, "RUN");
  EXPECT_EQ(docker.nodes[0].language, "dockerfile");
}

TEST(ConfigExtractors, DeepNestingDoesNotExhaustTheStack) {
  constexpr size_t kDepth = 50'000;
  EXPECT_EQ(rows(parse_source("a = " + nested("[", "]", kDepth) + "\nlocals {}\n", "a.tf", "")),
            (List{"locals|a.tf::locals"}));
  for (const char* path : {"b.tf", "b.R", "Dockerfile"})
    EXPECT_NO_THROW(parse_source(nested("[\n", "]\n", kDepth), path, ""));
}

}  // namespace
}  // namespace zarn::parser
