#pragma once
// The edge rows around one node for the graph walks, in the index's own edge order (edge type, the far
// node's file, its start line, the call-site line, its fqn, then the edge's id), as `db::get_incoming_links`
// gives them. A walk
// may expand tens of thousands of nodes: this reads the edges alone and each far node once per walk, in one
// batch a step, instead of joining every row to its node. The incoming edges that folder imports stand for
// are spelled out here as the index's edge view spells them out, from each folder's importers and exported
// nodes read once. One
// walk's own; not shared between threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::graph::query_engine {

// Node ids, looked up by view as well.
struct IdHash {
  using is_transparent = void;
  size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using IdSet = std::unordered_set<std::string, IdHash, std::equal_to<>>;
// Folders, by their root-relative path with its trailing "/".
using FolderSet = std::unordered_set<std::string>;

struct Link {
  const db::Node*
      node;  // the far end, narrow (no signature, docstring, body or skeletons); owned by the reader
  db::Edge edge;
};

class LinkReader {
public:
  // Holds one of the index's read connections until it goes.
  explicit LinkReader(const db::GraphDb& db) : lease_(db.connection()) {}
  LinkReader(const LinkReader&) = delete;
  LinkReader& operator=(const LinkReader&) = delete;

  // Edges ending at the node, with their sources, but those from a node in `skip`: a walk passes the nodes
  // it has seen, whose edges would be read only to be dropped. A walk that adds every node it is handed to
  // `skip` may pass `importers_had` as well, the folders whose importers it has been handed: it would find
  // them all in `skip` again at every other node of the folder, so they are not looked at again. Throws the
  // query's `Error`.
  std::vector<Link> incoming(std::string_view node_id, const IdSet* skip = nullptr,
                             FolderSet* importers_had = nullptr) {
    return read(node_id, true, skip, importers_had);
  }
  // Edges leaving the node, with their targets, but those to a node in `skip`. Throws the query's `Error`.
  std::vector<Link> outgoing(std::string_view node_id, const IdSet* skip = nullptr) {
    return read(node_id, false, skip, nullptr);
  }

private:
  // A folder import as the walk reads it into a folder.
  struct FolderImporter {
    int64_t id;
    std::string source_id;
    std::optional<uint32_t> call_site_line;
    float confidence;
  };

  // An exported node directly in an imported folder.
  struct FolderMember {
    int64_t rowid;
    std::string id;
  };

  std::vector<Link> read(std::string_view node_id, bool incoming, const IdSet* skip,
                         FolderSet* importers_had);
  void add_folder_importers(std::string_view node_id, const IdSet* skip, FolderSet* importers_had,
                            std::vector<db::Edge>& edges);
  void add_folder_members(std::string_view node_id, const IdSet* skip, std::vector<db::Edge>& edges);
  const std::vector<FolderImporter>& importers_of(const std::string& folder);
  const std::vector<FolderMember>& members_of(const std::string& folder, const std::string& folder_end);
  void load_missing(const std::vector<db::Edge>& edges, bool incoming);
  // Adds the narrow node of a row of the narrow columns and the rowid, unless it is known.
  void keep(const db::Statement& row);

  db::Lease lease_;
  std::unordered_map<std::string, db::Node, IdHash, std::equal_to<>> nodes_;  // pointers into it stay valid
  std::unordered_map<std::string, int64_t, IdHash, std::equal_to<>> rowids_;  // of the nodes in `nodes_`
  // Every node of a folder has the same folder importers, and a walk meets many nodes of a folder: each
  // folder's are read once.
  std::unordered_map<std::string, std::vector<FolderImporter>> importers_;
  std::unordered_map<std::string, std::vector<FolderMember>> members_;
};

}  // namespace zarn::graph::query_engine
