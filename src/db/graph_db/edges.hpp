#pragma once
// Relations between symbols: writing edges, removing a file with everything that hangs off its nodes, and
// the reads around one node or one file. The reads see the edges that folder imports stand for as edges
// of their own, with negative ids. Edge reads come ordered by edge type, the far node's file and start
// line, then call-site line, since ids are random. Writers join the calling thread's open
// `Transaction`. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"
#include "db/sqlite/transaction.hpp"

namespace zarn::db {

// An edge with the node at its far end.
struct Neighbor {
  Node node;
  Edge edge;  // with its id
};

struct RelatedFile {
  std::string file_path;
  // Where the related file uses this one: its first call line into it, else the first line of any edge
  // into it; none when only this file uses the related one, since such lines lie in this file.
  std::optional<int64_t> line;
  int64_t weight;  // edges between the files, both directions
};

struct ExternalCallSite {
  std::string file_path;  // of the caller
  std::optional<int64_t> line;
  std::string target_name;
};

// A duplicate is a silent no-op; a missing end node fails with the foreign-key error.
void insert_edge(const GraphDb& db, const Edge& edge);
// In chunks of 500, each one transaction retried twice (after 200 and 400 ms); edges with a missing end node
// are skipped. A third failure is thrown, and the chunks before it stay. Returns the rows stored.
uint64_t insert_edges(const GraphDb& db, const std::vector<Edge>& edges);
// The folder of a root-relative file path as `FolderImport` keeps it: up to and with its last "/".
std::string folder_of(std::string_view file_path);
// Stores folder imports as `insert_edges` stores edges: a duplicate is a no-op, one whose source node is
// missing is skipped. One transaction, joining the caller's. Returns the rows stored.
uint64_t insert_folder_imports(const GraphDb& db, const std::vector<FolderImport>& imports);

// Deletes the file's nodes (their edges in both directions, embeddings and full-text rows go with them) and
// its file_cache row; returns the ids of the nodes that were in it.
std::vector<std::string> delete_file(const GraphDb& db, std::string_view file_path);

// (incoming, outgoing), edges of every type.
std::pair<int64_t, int64_t> get_degree(const GraphDb& db, std::string_view node_id);
std::vector<Neighbor> get_incoming_edges(const GraphDb& db, std::string_view node_id);
std::vector<Neighbor> get_outgoing_edges(const GraphDb& db, std::string_view node_id);
// The same, for graph walks: the far node without signature, return type, docstring, body or skeletons.
std::vector<Neighbor> get_incoming_links(const GraphDb& db, std::string_view node_id);
std::vector<Neighbor> get_outgoing_links(const GraphDb& db, std::string_view node_id);
// Other files linked to this one by edges either way, heaviest first.
std::vector<RelatedFile> get_related_files(const GraphDb& db, std::string_view file_path, int64_t limit);
// Distinct (calling file, line, target name) of edges from other files into this one; at most 500.
std::vector<ExternalCallSite> get_external_call_sites(const GraphDb& db, std::string_view file_path);
// The same for the edges into nodes of these names only, every one of them.
std::vector<ExternalCallSite> get_external_call_sites_of(const GraphDb& db, std::string_view file_path,
                                                         const std::vector<std::string>& names);
// One IMPORTS edge as `for_each_import_target` hands it over; the views last until the call returns.
struct ImportTargetView {
  std::string_view caller_file;
  std::string_view imported_name;
  std::string_view target_fqn;
  std::string_view target_id;
  double confidence;
};
// Every stored IMPORTS edge, one at a time and in no set order; the edges of folder imports are not among
// them (`for_each_folder_import` and `for_each_exported_node` give those).
void for_each_import_target(const GraphDb& db, const std::function<void(const ImportTargetView&)>& visit);

struct FolderImportView {
  std::string_view caller_file;
  std::string_view folder;
  double confidence;
};
// Every folder import, with the file of its source node, in no set order.
void for_each_folder_import(const GraphDb& db, const std::function<void(const FolderImportView&)>& visit);

struct ExportedNodeView {
  std::string_view file_path;
  std::string_view name;
  std::string_view fqn;
  std::string_view id;
};
// Every exported node, in no set order.
void for_each_exported_node(const GraphDb& db, const std::function<void(const ExportedNodeView&)>& visit);

}  // namespace zarn::db
