/* The SQL grammar's scanner, built with one mend: its deserialize function sets the held dollar-quote tag to
 * NULL without freeing it, a leak on every call that restores a tag (and of a tag too long to serialise).
 * Here the held tag is freed first. The scanner is compiled only through this file. */
#include <stdlib.h>
#define tree_sitter_sql_external_scanner_deserialize sql_scanner_deserialize_leaking
#include "scanner.c"
#undef tree_sitter_sql_external_scanner_deserialize

void tree_sitter_sql_external_scanner_deserialize(void *payload, const char *buffer, unsigned length) {
  LexerState *state = (LexerState *)payload;
  free(state->start_tag);
  state->start_tag = NULL;
  sql_scanner_deserialize_leaking(payload, buffer, length);
}
