#pragma once
// Which callables a receiver-qualified call reaches in the languages with classes or struct types:
// "super" and "base" through the parent named in each class's declaration head, any other receiver as a
// class name, then by the type of a local variable of the caller, then by the type of a field of the
// caller's class. Answers nothing rather than guess. Pure but for the cache; a cache belongs to one thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indexer/call_resolver/indexes.hpp"

namespace zarn::indexer::call_resolver {

// One receiver-qualified call site.
struct ReceiverCall {
  std::string_view receiver;
  std::string_view method;
  std::optional<uint32_t> arg_count;
  std::string_view file_path;  // of the caller
  std::string_view language;
  std::optional<std::string_view> container_fqn;  // of the caller
  std::string_view caller_body;                   // masked
  // How many Go method results typed the receiver on the way here: `t := n.Type()` asks for `n.Type`.
  uint8_t result_depth = 0;
};

struct ReceiverResolution {
  std::vector<size_t> callables;  // never empty; may hold the caller itself
  float confidence;
};

// (caller's container fqn, receiver) to the type of the field of that name; a none is kept too. Lives for
// one pass, since the class bodies do not change during it.
using ReceiverTypeCache =
    std::map<std::pair<std::string, std::string>, std::optional<std::string>, std::less<>>;

// Confidences of the answers.
inline constexpr float kAncestorCallConfidence = 0.8f;
inline constexpr float kTypedCallConfidence = 0.7f;
inline constexpr float kPropertyReadConfidence = 0.8f;

std::optional<ReceiverResolution> resolve_receiver_call(const ReceiverCall& call,
                                                        const CallResolverIndexes& indexes,
                                                        ReceiverTypeCache& cache);

// A method of the caller's class reached through its in-repository parents (`super`, `base`, or a
// self/this call the class itself does not define), nearest parent first.
std::optional<ReceiverResolution> inherited_call(const ReceiverCall& call,
                                                 const CallResolverIndexes& indexes);
// `self.name` read in Python where `name` is a `@property` of the caller's class or of an in-repository
// parent, nearest first: the read runs the property's getter.
std::optional<ReceiverResolution> property_read(const ReceiverCall& call, const CallResolverIndexes& indexes,
                                                const std::vector<db::Node>& callables);
// The methods named `call.method` of the type written `type` in `call.file_path` (a Go function's result
// with its "(", `pkg.F(`), up its in-repository parents.
std::optional<ReceiverResolution> methods_of_type(const ReceiverCall& call, std::string_view type,
                                                  const CallResolverIndexes& indexes);
// `receiver.field.method(...)`: the method of the declared type of the field in the receiver's class.
std::optional<ReceiverResolution> resolve_chained_call(const ReceiverCall& call, std::string_view field,
                                                       const CallResolverIndexes& indexes,
                                                       ReceiverTypeCache& cache);

// Positions of the containers of that name: those in `preferred_file` when there are any, else all of
// them when there are at most three, else none. A Go type is its package's: only those in the file's
// folder.
parser::code_mask::Positions containers_named(const ContainerIndex& index, std::string_view name,
                                              std::string_view preferred_file);
// Positions of the containers with that fqn, a line anchor ignored.
parser::code_mask::Positions containers_with_fqn(const ContainerIndex& index, std::string_view fqn);
// The callables named `call.method` in the containers, in container order; among overloads the one whose
// fixed parameter count equals the argument count, when exactly one does.
std::vector<size_t> methods_in_containers(const ReceiverCall& call,
                                          const parser::code_mask::Positions& positions,
                                          const CallResolverIndexes& indexes);

// The type declared for `variable` in `first`, else in `second`: a constructor assigned to it, a type
// annotation after it, or a type written before it. A Go type keeps its package qualifier (`pkg.T`); a Go
// local assigned a call's result is the function called, with its "(" (`pkg.New(`).
std::optional<std::string> infer_receiver_type(std::string_view variable, std::string_view first,
                                               std::string_view second, std::string_view language);
// Positions of the Go types a type name (`T`, `pkg.T`) or a function's result (`f(`, `pkg.F(`) stands for
// in the caller's file: its package's or the one its qualifier imports; none for a package the index does
// not hold.
parser::code_mask::Positions go_types_named(const ReceiverCall& call, std::string_view type,
                                            const CallResolverIndexes& indexes);
// The methods named `call.method` of a Go type (`T`, `pkg.T`) as its package declares them, whether or not
// the type is a struct or interface the index holds (`type flag uintptr`); embedded fields not followed.
std::vector<size_t> go_methods_of(const ReceiverCall& call, std::string_view type,
                                  const CallResolverIndexes& indexes);
// The names of the fields a Go struct embeds from its own package, whose methods it has too.
std::vector<std::string_view> go_embedded_names(const ContainerEntry& entry);
// The type a Go function's declaration gives as its (first) result, its qualifier kept.
std::optional<std::string_view> go_result_type(std::string_view body);
// The last dotted part of the identifier the text begins with, unless that is a declaration keyword.
std::optional<std::string_view> leading_type_name(std::string_view text);
// Modifiers and keywords that may stand before a name without being its type.
bool is_declaration_keyword(std::string_view word);

}  // namespace zarn::indexer::call_resolver
