// The kind words of the compact rendering.

#include "mcp/pipeline/compact_ir.hpp"

namespace zarn::mcp::pipeline {

using enum ir::IrOpcode;

const std::array<KindWord, kKindWordCount> kind_word_table{{
    {FnDecl, "func"},
    {ClassDecl, "class"},
    {InterfaceDecl, "iface"},
    {TypeAlias, "alias"},
    {EnumDecl, "enum"},
    {ModuleDecl, "module"},
    {TraitDecl, "trait"},
    {StructDecl, "struct"},
    {ImplBlock, "impl"},
    {ConstDecl, "const"},
    {LetDecl, "let"},
    {Export, "export"},
    {Async, "async"},
    {Static, "static"},
    {Public, "pub"},
    {Private, "priv"},
    {Protected, "prot"},
    {Abstract, "abstract"},
    {Const, "const"},
    {Readonly, "readonly"},
    {Override, "override"},
    {Virtual, "virtual"},
    {Unsafe, "unsafe"},
    {Mut, "mut"},
    {If, "when"},
    {Else, "else"},
    {ElseIf, "elif"},
    {While, "while"},
    {For, "for"},
    {ForIn, "forin"},
    {ForOf, "forof"},
    {Loop, "loop"},
    {Match, "match"},
    {MatchArm, "arm"},
    {Break, "break"},
    {Continue, "continue"},
    {Guard, "guard"},
    {Defer, "defer"},
    {Try, "try"},
    {Catch, "catch"},
    {Finally, "finally"},
    {Throw, "throw"},
    {Raise, "raise"},
    {Rescue, "rescue"},
    {Ensure, "ensure"},
    {Call, "call"},
    {Assign, "assign"},
    {Return, "ret"},
    {Yield, "yield"},
    {Await, "await"},
    {Lambda, "lambda"},
    {New, "new"},
    {Spread, "spread"},
    {Ternary, "ternary"},
    {Pipeline, "pipe"},
    {Index, "index"},
    {MemberAccess, "member"},
    {Import, "import"},
    {ImportFrom, "from"},
    {ExportDefault, "exportdef"},
    {Use, "use"},
    {Require, "require"},
    {Include, "include"},
    {GenericParam, "generic"},
    {Param, "param"},
    {VarDecl, "var"},
    {TypeParam, "typeparam"},
    {WhereClause, "where"},
    {Implements, "implement"},
    {Extends, "extends"},
    {Comment, "note"},
    {Decorator, "decor"},
    {Annotation, "annot"},
    {Pragma, "pragma"},
    {Attribute, "attr"},
    {Spawn, "spawn"},
    {Channel, "chan"},
    {Select, "select"},
    {Go, "goroutine"},
    {Array, "array"},
    {Object, "object"},
    {Tuple, "tuple"},
    {Map, "map"},
    {Set, "set"},
}};

KindVocabulary build_kind_vocabulary() {
  KindVocabulary vocabulary;
  for (const auto& [opcode, word] : kind_word_table) {
    vocabulary.words[static_cast<uint16_t>(opcode)] = word;
    vocabulary.opcodes.emplace(word, opcode);  // the first of a shared word stays
  }
  return vocabulary;
}

}  // namespace zarn::mcp::pipeline
