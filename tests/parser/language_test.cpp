#include "parser/language.hpp"

#include <gtest/gtest.h>

namespace zarn::parser {
namespace {

TEST(Language, DetectsFromThePathAlone) {
  struct Case {
    std::string_view path;
    std::optional<Language> language;
  };
  const Case cases[] = {
      {"src/App.tsx", Language::TypeScriptTsx},
      {"types/index.d.ts", Language::TypeScript},
      {"lib/util.cjs", Language::JavaScript},
      {"lib/util.cts", std::nullopt},
      {"include/foo.h", Language::C},
      {"include/foo.hh", Language::Cpp},
      {"analysis.R", Language::R},
      {"analysis.r", Language::R},
      {"main.C", std::nullopt},
      {"a.TS", std::nullopt},
      {"Dockerfile", Language::Dockerfile},
      {"ops/Dockerfile.prod", Language::Dockerfile},
      {"Dockerfile.dev.local", Language::Dockerfile},
      {"dockerfile", std::nullopt},
      {"build.Dockerfile", std::nullopt},
      {"package.json", std::nullopt},
      {"tsconfig.json", std::nullopt},
      {"tsconfig.app.json", std::nullopt},
      {"yarn.lock.json", std::nullopt},
      {"deno.jsonc", std::nullopt},
      {".eslintrc.json", std::nullopt},
      {"openapi.json", Language::JsonManifest},
      {"docs/index.json", Language::JsonManifest},
      {"data/product-catalog.json", Language::JsonManifest},
      {"data/app.manifest.json", Language::JsonManifest},
      {"x_registry.json", Language::JsonManifest},
      {"data/catalogue.json", std::nullopt},
      {"config.json", std::nullopt},
      {"manifest.jsonc", std::nullopt},
      {".zarn/cache/app.manifest.json", std::nullopt},
      {"cache/app.manifest.json", Language::JsonManifest},
      {"README", std::nullopt},
      {".bashrc", std::nullopt},
      {"notes.", std::nullopt},
      {"a/..", std::nullopt},
      {"a.verylongext", std::nullopt},
      {"theme/site.theme", Language::Php},
      {"modules/x.module", Language::Php},
      {"docs/page.mdx", Language::Markdown},
      {"styles/a.scss", Language::Css},
      {"Pages/Index.cshtml", Language::Razor},
      {"x.gradle", Language::Groovy},
      {"a.yaml", std::nullopt},
      {"a.html", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_language(c.path), c.language) << c.path;
}

TEST(Language, NamesAndEnumerators) {
  EXPECT_EQ(language_name(Language::TypeScriptTsx), "typescript");
  EXPECT_EQ(language_name(Language::JavaScriptJsx), "javascript");
  EXPECT_EQ(language_name(Language::JsonManifest), "json_manifest");
  EXPECT_EQ(language_name(Language::CSharp), "csharp");
  EXPECT_EQ(fmt::format("{}", Language::TypeScriptTsx), "TypeScriptTsx");
  EXPECT_EQ(index_of(Language::JsonManifest), kLanguageCount - 1);
}

}  // namespace
}  // namespace zarn::parser
