#pragma once
// The on-disk format of the index and its upkeep across versions. The schema script runs on every connect,
// before anything else touches the file, so that a new file gets the whole schema and an older one every
// table and index it lacks; the migrations then change what "CREATE ... IF NOT EXISTS" cannot. Both run
// inside `GraphDb::connect`, before the handle exists for anyone else.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite/pool.hpp"

namespace zarn::db {

inline constexpr std::string_view kSchemaVersion = "7";
// Written when the version-7 step schedules a full re-index; the full index writes the empty text.
inline constexpr std::string_view kReindexRequiredKey = "reindex_required";
inline constexpr std::string_view kReindexReason = "parser-3.2.0";
// Present once every stored node text has passed the shield's masking. An index without it, written by a
// version that stored texts as read, is rebuilt once, with `kUnmaskedTextsReason`.
inline constexpr std::string_view kTextsMaskedKey = "texts_masked";
inline constexpr std::string_view kUnmaskedTextsReason = "unmasked-texts";
// The `kTokenizerRevision` that the stored search texts were split with; absent before the first revision.
inline constexpr std::string_view kSearchWordsKey = "search_words";

extern const std::string_view kSchemaSql;

// The statements of a script, in order, trimmed. A statement ends with a line ending in ";", except inside
// a trigger: a line that is "BEGIN" or ends with " BEGIN" opens one, and a line "END;" or ending with
// " END;" closes it. Never fails.
std::vector<std::string> split_sql_statements(std::string_view script);

// Creates the schema, migrates an older file up to version 7, enforces the uniqueness of edges and adds the
// provenance column of language-server edges, schedules the rebuild of an index whose texts were stored
// unmasked, and rewrites search texts split by an older tokenizer. Throws the database's error when a step
// that must succeed fails; the statements before it stay applied, and the next connect tries again.
void ensure_schema(Pool& pool);
// The "schema_version" stamp, or nothing when it is absent or cannot be read.
std::optional<std::string> read_schema_version(Pool& pool);

}  // namespace zarn::db
