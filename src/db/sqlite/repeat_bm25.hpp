#pragma once
// `repeat_bm25`, FTS5's bm25 ranking for a match text whose repeated terms were written once. A pasted log
// repeats its words hundreds of times, and FTS5's time grows with the square of the phrases of a match
// text; the ranking of the text as written still counts every repeat. The function ranks the shorter text
// as bm25 ranks the text with repeats, with the same arithmetic in the same order, so the scores are the
// same to the last bit:
//
//   repeat_bm25(table, order, weight...)
//
// `order` is a blob of native-endian 32-bit phrase numbers of the shorter text, one for each phrase of the
// text as written, in its order; an empty blob or NULL ranks the text as it stands. The weights are bm25's
// column weights. Registered on every connection; runs on the thread that steps the statement.

struct sqlite3;

namespace zarn::db {

// Adds the function to the connection. Returns SQLite's result code.
int register_repeat_bm25(sqlite3* handle);

}  // namespace zarn::db
