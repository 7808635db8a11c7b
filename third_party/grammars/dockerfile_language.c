/* The Dockerfile language: a minimal tree-sitter language written by hand, since no grammar package for it
 * builds from the pinned registry packages. Tables and scanner need no generator.
 *
 *   source_file          := (comment | command_instruction)*
 *   command_instruction  := keyword (word | string | comment)* _end
 *
 * Every token comes from the scanner below. It knows backslash continuation lines, comment
 * lines inside a continuation, quoted strings and here-documents (<<EOF, <<-EOF, <<"EOF"). */
#include <stdlib.h>
#include <string.h>

#include "tree_sitter/parser.h" /* from any ABI 14 grammar package */

enum {
  S_EOF,
  S_KEYWORD,
  S_WORD,
  S_STRING,
  S_COMMENT,
  S_END,
  TOKENS,
  S_FILE = TOKENS,
  S_INSTRUCTION,
  S_ITEMS,
  S_ARGS,
  SYMBOLS
};
enum { T_KEYWORD, T_WORD, T_STRING, T_COMMENT, T_END, EXTERNALS };

/* ---- scanner ---- */
enum { MAX_DELIMITER = 63 };
typedef struct {
  char heredoc[MAX_DELIMITER + 1];
} Scanner; /* last pending delimiter */

static bool blank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == 0xFEFF;
}
static bool at_eol(TSLexer* l) {
  return l->eof(l) || l->lookahead == '\n';
}
static bool delimiter_char(int c) {
  return c == '_' || (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z');
}
static bool emit(TSLexer* l, int token) {
  l->mark_end(l);
  l->result_symbol = token;
  return true;
}
static bool comment(TSLexer* l) {
  while (!at_eol(l)) l->advance(l, false);
  return emit(l, T_COMMENT);
}

static bool heredoc_body(Scanner* s, TSLexer* l) {
  while (!l->eof(l)) {
    l->advance(l, false); /* the line feed */
    while (l->lookahead == '\t') l->advance(l, false);
    const char* p = s->heredoc;
    while (*p && l->lookahead == *p) {
      l->advance(l, false);
      ++p;
    }
    if (l->lookahead == '\r') l->advance(l, false);
    if (!*p && at_eol(l)) break;
    while (!at_eol(l)) l->advance(l, false);
  }
  s->heredoc[0] = 0;
  return emit(l, T_STRING);
}

static void heredoc_marker(Scanner* s, TSLexer* l) { /* at the first '<' */
  l->advance(l, false);
  if (l->lookahead != '<') return;
  l->advance(l, false);
  if (l->lookahead == '-') l->advance(l, false);
  const int quote = l->lookahead == '"' || l->lookahead == '\'' ? l->lookahead : 0;
  if (quote) l->advance(l, false);
  int n = 0;
  for (; n < MAX_DELIMITER && delimiter_char(l->lookahead); l->advance(l, false))
    s->heredoc[n++] = (char)l->lookahead;
  if (n) s->heredoc[n] = 0;
  if (quote && l->lookahead == quote) l->advance(l, false);
}

static bool scan(void* payload, TSLexer* l, const bool* valid) {
  Scanner* s = payload;
  if (valid[T_KEYWORD]) {
    while (blank(l->lookahead) || l->lookahead == '\n') l->advance(l, true);
    if (l->eof(l)) return false;
    if (l->lookahead == '#') return comment(l);
    while (!at_eol(l) && !blank(l->lookahead)) l->advance(l, false);
    return emit(l, T_KEYWORD);
  }
  l->mark_end(l); /* _end is empty and stands before trailing blanks */
  while (blank(l->lookahead)) l->advance(l, true);
  if (l->lookahead == '\n' && s->heredoc[0]) return heredoc_body(s, l);
  if (at_eol(l)) {
    l->result_symbol = T_END;
    return true;
  }
  if (l->lookahead == '"' || l->lookahead == '\'') {
    const int quote = l->lookahead;
    for (l->advance(l, false); !at_eol(l) && l->lookahead != quote;) {
      const bool escape = l->lookahead == '\\';
      l->advance(l, false);
      if (escape && l->lookahead == '\r') l->advance(l, false);
      if (escape && !l->eof(l)) l->advance(l, false);
    }
    if (l->lookahead == quote) l->advance(l, false);
    return emit(l, T_STRING);
  }
  if (l->lookahead == '\\') { /* a continuation takes the blank and comment lines that follow it */
    l->advance(l, false);
    while (blank(l->lookahead)) l->advance(l, false);
    if (l->lookahead != '\n') return emit(l, T_WORD);
    for (bool commented = false;; commented = true) {
      while (blank(l->lookahead) || l->lookahead == '\n') l->advance(l, false);
      if (l->lookahead != '#') return emit(l, commented ? T_COMMENT : T_WORD);
      while (!at_eol(l)) l->advance(l, false);
    }
  }
  if (l->lookahead == '<') heredoc_marker(s, l);
  while (!at_eol(l) && !blank(l->lookahead) &&
         !(l->lookahead > 0 && l->lookahead < 128 && strchr("\"'\\<", l->lookahead)))
    l->advance(l, false);
  return emit(l, T_WORD);
}

static void* create(void) {
  return calloc(1, sizeof(Scanner));
}
static unsigned save(void* p, char* out) {
  const size_t n = strlen(p);
  memcpy(out, p, n);
  return (unsigned)n;
}
static void load(void* p, const char* in, unsigned n) {
  if (n) memcpy(p, in, n);
  ((char*)p)[n] = 0;
}
static bool lex_eof(TSLexer* l, TSStateId state) { /* only white space is ever left for this lexer */
  (void)state;
  while (blank(l->lookahead) || l->lookahead == '\n') l->advance(l, true);
  l->result_symbol = S_EOF;
  l->mark_end(l);
  return l->eof(l);
}

/* ---- LR(1) tables ---- */
enum { ERR, START, ITEMS, ITEM, MORE_ITEMS, KEYWORD, ARGS, MORE_ARGS, DONE, FINAL, STATES };
enum {
  RECOVER_ = 1,
  EMPTY_FILE = 3,
  FILE_ = 5,
  ACCEPT_ = 7,
  TO_KEYWORD = 9,
  TO_ITEM = 11,
  TO_MORE_ITEMS = 13,
  ONE_ITEM = 15,
  TWO_ITEMS = 17,
  ONE_ARG = 19,
  TO_MORE_ARGS = 21,
  TWO_ARGS = 23,
  TO_DONE = 25,
  INSTRUCTION = 27
};
#define ONE(i, action) [i] = {.entry = {.count = 1, .reusable = true}}, action
static const TSParseActionEntry actions[] = {
    [0] = {.entry = {.count = 0}},
    ONE(RECOVER_, RECOVER()),
    ONE(EMPTY_FILE, REDUCE(S_FILE, 0, 0, 0)),
    ONE(FILE_, REDUCE(S_FILE, 1, 0, 0)),
    ONE(ACCEPT_, ACCEPT_INPUT()),
    ONE(TO_KEYWORD, SHIFT(KEYWORD)),
    ONE(TO_ITEM, SHIFT(ITEM)),
    ONE(TO_MORE_ITEMS, SHIFT(MORE_ITEMS)),
    ONE(ONE_ITEM, REDUCE(S_ITEMS, 1, 0, 0)),
    ONE(TWO_ITEMS, REDUCE(S_ITEMS, 2, 0, 0)),
    ONE(ONE_ARG, REDUCE(S_ARGS, 1, 0, 0)),
    ONE(TO_MORE_ARGS, SHIFT(MORE_ARGS)),
    ONE(TWO_ARGS, REDUCE(S_ARGS, 2, 0, 0)),
    ONE(TO_DONE, SHIFT(DONE)),
    ONE(INSTRUCTION, REDUCE(S_INSTRUCTION, 2, 0, 0)),
};
#define BETWEEN(a) \
  { [S_EOF] = a, [S_KEYWORD] = a, [S_COMMENT] = a }
#define INSIDE(a, end) \
  { [S_WORD] = a, [S_STRING] = a, [S_COMMENT] = a, [S_END] = end }
static const uint16_t table[STATES][SYMBOLS] = {
    [ERR] = {RECOVER_, RECOVER_, RECOVER_, RECOVER_, RECOVER_, RECOVER_},
    [START] = {[S_EOF] = EMPTY_FILE,
               [S_KEYWORD] = TO_KEYWORD,
               [S_COMMENT] = TO_ITEM,
               [S_FILE] = FINAL,
               [S_ITEMS] = ITEMS,
               [S_INSTRUCTION] = ITEM,
               [S_ARGS] = ARGS},
    [ITEMS] = {[S_EOF] = FILE_,
               [S_KEYWORD] = TO_KEYWORD,
               [S_COMMENT] = TO_MORE_ITEMS,
               [S_INSTRUCTION] = MORE_ITEMS,
               [S_ARGS] = ARGS},
    [ITEM] = BETWEEN(ONE_ITEM),
    [MORE_ITEMS] = BETWEEN(TWO_ITEMS),
    [DONE] = BETWEEN(INSTRUCTION),
    [KEYWORD] = INSIDE(ONE_ARG, ONE_ARG),
    [ARGS] = INSIDE(TO_MORE_ARGS, TO_DONE),
    [MORE_ARGS] = INSIDE(TWO_ARGS, TWO_ARGS),
    [FINAL] = {[S_EOF] = ACCEPT_},
};
static const TSLexMode modes[STATES] = {
    [ERR] = {0, 1},  [START] = {0, 1},   [ITEMS] = {0, 1}, [ITEM] = {0, 1},     [MORE_ITEMS] = {0, 1},
    [DONE] = {0, 1}, [KEYWORD] = {0, 2}, [ARGS] = {0, 2},  [MORE_ARGS] = {0, 2}};
static const bool valid_tokens[3][EXTERNALS] = {
    {0}, {[T_KEYWORD] = 1, [T_COMMENT] = 1}, {[T_WORD] = 1, [T_STRING] = 1, [T_COMMENT] = 1, [T_END] = 1}};
static const TSSymbol token_symbols[EXTERNALS] = {S_KEYWORD, S_WORD, S_STRING, S_COMMENT, S_END};
static const char* const names[SYMBOLS] = {"end",     "keyword", "word",        "string",
                                           "comment", "_end",    "source_file", "command_instruction",
                                           "_items",  "_args"};
#define SHOWN \
  { .visible = true, .named = true }
static const TSSymbolMetadata metadata[SYMBOLS] = {
    [S_KEYWORD] = SHOWN, [S_WORD] = SHOWN, [S_STRING] = SHOWN,
    [S_COMMENT] = SHOWN, [S_FILE] = SHOWN, [S_INSTRUCTION] = SHOWN};
static const TSSymbol identity[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
static const TSSymbol none[2] = {0};

const TSLanguage* tree_sitter_dockerfile(void) {
  static const TSLanguage language = {
      .version = 14,
      .symbol_count = SYMBOLS,
      .token_count = TOKENS,
      .external_token_count = EXTERNALS,
      .state_count = STATES,
      .large_state_count = STATES,
      .production_id_count = 1,
      .max_alias_sequence_length = 2,
      .parse_table = &table[0][0],
      .parse_actions = actions,
      .symbol_names = names,
      .symbol_metadata = metadata,
      .public_symbol_map = identity,
      .alias_map = none,
      .alias_sequences = none,
      .lex_modes = modes,
      .lex_fn = lex_eof,
      .external_scanner = {&valid_tokens[0][0], token_symbols, create, free, scan, save, load},
      .primary_state_ids = identity,
  };
  return &language;
}
