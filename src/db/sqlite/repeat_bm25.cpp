#include "db/sqlite/repeat_bm25.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace zarn::db {
namespace {

// bm25's constants, as FTS5 has them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr double kSmallestIdf = 1e-6;

// What one query's rows share: worked out at its first row and kept as the query's auxiliary data.
struct QueryData {
  std::vector<double> idf;     // for each phrase of the match text
  std::vector<int32_t> order;  // the phrases of the text as written
  std::vector<double> freq;    // scratch for each row's weighted hit counts
  double average_tokens = 0.0;
};

int count_rows(const Fts5ExtensionApi*, Fts5Context*, void* user_data) {
  ++*static_cast<sqlite3_int64*>(user_data);
  return SQLITE_OK;
}

void delete_query_data(void* data) {
  delete static_cast<QueryData*>(data);
}

int make_query_data(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_value* order, QueryData& data) {
  const int phrases = api->xPhraseCount(fts);
  sqlite3_int64 rows = 0;
  sqlite3_int64 tokens = 0;
  int rc = api->xRowCount(fts, &rows);
  if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
  if (rc != SQLITE_OK) return rc;
  data.average_tokens = static_cast<double>(tokens) / static_cast<double>(rows);
  for (int i = 0; i < phrases; ++i) {
    sqlite3_int64 hits = 0;
    rc = api->xQueryPhrase(fts, i, &hits, count_rows);
    if (rc != SQLITE_OK) return rc;
    const double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    data.idf.push_back(idf <= 0.0 ? kSmallestIdf : idf);
  }
  const int bytes = sqlite3_value_bytes(order);
  const void* blob = sqlite3_value_blob(order);
  data.order.resize(static_cast<size_t>(bytes) / sizeof(int32_t));
  if (!data.order.empty()) std::memcpy(data.order.data(), blob, data.order.size() * sizeof(int32_t));
  for (int32_t phrase : data.order) {
    if (phrase < 0 || phrase >= phrases) return SQLITE_ERROR;
  }
  if (data.order.empty()) {
    for (int32_t i = 0; i < phrases; ++i) data.order.push_back(i);
  }
  data.freq.assign(static_cast<size_t>(phrases), 0.0);
  return SQLITE_OK;
}

void repeat_bm25(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int count,
                 sqlite3_value** values) {
  if (count < 1) {
    sqlite3_result_error(result, "repeat_bm25: the phrase order is missing", -1);
    return;
  }
  auto* data = static_cast<QueryData*>(api->xGetAuxdata(fts, 0));
  int rc = SQLITE_OK;
  if (data == nullptr) {
    auto* made = new (std::nothrow) QueryData;
    if (made == nullptr) {
      sqlite3_result_error_nomem(result);
      return;
    }
    rc = make_query_data(api, fts, values[0], *made);
    if (rc != SQLITE_OK) {
      delete made;
      sqlite3_result_error_code(result, rc);
      return;
    }
    rc = api->xSetAuxdata(fts, made, delete_query_data);
    if (rc != SQLITE_OK) {
      sqlite3_result_error_code(result, rc);
      return;
    }
    data = made;
  }
  const int weights = count - 1;
  std::fill(data->freq.begin(), data->freq.end(), 0.0);
  int instances = 0;
  rc = api->xInstCount(fts, &instances);
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0;
    int column = 0;
    int offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc == SQLITE_OK) {
      data->freq[static_cast<size_t>(phrase)] +=
          weights > column ? sqlite3_value_double(values[1 + column]) : 1.0;
    }
  }
  int row_tokens = 0;
  if (rc == SQLITE_OK) rc = api->xColumnSize(fts, -1, &row_tokens);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(result, rc);
    return;
  }
  const double tokens = static_cast<double>(row_tokens);
  double score = 0.0;
  for (int32_t phrase : data->order) {
    const double freq = data->freq[static_cast<size_t>(phrase)];
    score += data->idf[static_cast<size_t>(phrase)] *
             ((freq * (kK1 + 1.0)) / (freq + kK1 * (1 - kB + kB * tokens / data->average_tokens)));
  }
  sqlite3_result_double(result, -1.0 * score);
}

fts5_api* fts5_of(sqlite3* handle) {
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  return api;
}

}  // namespace

int register_repeat_bm25(sqlite3* handle) {
  fts5_api* api = fts5_of(handle);
  if (api == nullptr) return SQLITE_ERROR;
  return api->xCreateFunction(api, "repeat_bm25", nullptr, repeat_bm25, nullptr);
}

}  // namespace zarn::db
