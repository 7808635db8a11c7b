#pragma once
// The shape of the command-line definition: commands with their texts, arguments and sub-commands, as
// constant tables. An argument is made from a pointer to the record field it fills, which decides how its
// words are converted and whether it is required; table.cpp holds the one definition. Read-only, any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zarn::main::cli {

enum class ArgKind : uint8_t {
  flag,         // --name, no value
  option,       // --name VALUE or --name=VALUE, at most once
  repeated,     // like an option, each occurrence adds one value
  positional,   // one word
  positionals,  // every remaining positional word, at least one
  rest,         // every remaining word, also those that begin with "-"
};

// Converts one word and stores it in `record`; the reason when the word does not fit the field's type.
using Store = std::optional<std::string_view> (*)(void* record, std::string_view word);

struct ArgSpec {
  std::string_view id;  // the field's name; options are written "--" and the id with "-" for "_"
  ArgKind kind;
  std::string_view help;
  std::optional<std::string_view> fallback;  // the default, parsed like a given word
  std::string_view env;                      // read when the argument is absent; empty: none
  bool required;
  bool text;  // the word must be valid UTF-8 (paths need not be)
  Store store;
  const void* owner;  // tag of the record type that holds the field
};

struct CommandText {
  std::string_view about;
  std::string_view details;  // appended to the about text by --help
  bool hidden = false;
};

// A command with sub-commands requires one, has the `help` sub-command, and shows its help when given alone.
struct CommandSpec {
  std::string_view name;
  CommandText text;
  std::span<const ArgSpec> args;
  std::span<const CommandSpec> commands;
  // Puts this command's record into its parent's `command` variant and returns it.
  void* (*enter)(void* parent);
};

// Conversions of one word, per field type. Numbers are decimal with an optional "+" (and "-" when signed).
std::optional<std::string_view> assign(bool& field, std::string_view word);
std::optional<std::string_view> assign(uint64_t& field, std::string_view word);
std::optional<std::string_view> assign(int64_t& field, std::string_view word);
std::optional<std::string_view> assign(std::string& field, std::string_view word);
std::optional<std::string_view> assign(std::filesystem::path& field, std::string_view word);
std::optional<std::string_view> assign(std::vector<std::string>& field, std::string_view word);
template <typename T>
std::optional<std::string_view> assign(std::optional<T>& field, std::string_view word) {
  T value{};
  auto rejected = assign(value, word);
  if (!rejected) field = std::move(value);
  return rejected;
}

namespace detail {

template <typename T>
inline constexpr char kTag = 0;
template <typename C, typename T>
C owner_of(T C::*);
template <auto M>
using Owner = decltype(owner_of(M));
template <auto M>
using Field = std::remove_reference_t<decltype(std::declval<Owner<M>&>().*M)>;

template <typename T>
inline constexpr bool kOptional = false;
template <typename T>
inline constexpr bool kOptional<std::optional<T>> = true;
template <typename T>
inline constexpr bool kList = std::is_same_v<T, std::vector<std::string>>;
template <typename T>
inline constexpr bool kPath =
    std::is_same_v<T, std::filesystem::path> || std::is_same_v<T, std::optional<std::filesystem::path>>;

template <auto M>
std::optional<std::string_view> store(void* record, std::string_view word) {
  return assign(static_cast<Owner<M>*>(record)->*M, word);
}

template <auto M>
consteval ArgSpec arg(std::string_view id, ArgKind kind, std::string_view help,
                      std::optional<std::string_view> fallback, std::string_view env, bool required) {
  return {id, kind, help, fallback, env, required, !kPath<Field<M>>, &store<M>, &kTag<Owner<M>>};
}

}  // namespace detail

template <auto M>
consteval ArgSpec flag(std::string_view id, std::string_view help = {}) {
  static_assert(std::is_same_v<detail::Field<M>, bool>);
  return detail::arg<M>(id, ArgKind::flag, help, {}, {}, false);
}
// Required unless the field is optional or has a default.
template <auto M>
consteval ArgSpec option(std::string_view id, std::string_view help = {},
                         std::optional<std::string_view> fallback = {}, std::string_view env = {}) {
  using F = detail::Field<M>;
  static_assert(!std::is_same_v<F, bool> && !detail::kList<F>);
  return detail::arg<M>(id, ArgKind::option, help, fallback, env, !detail::kOptional<F> && !fallback);
}
template <auto M>
consteval ArgSpec repeated(std::string_view id, std::string_view help = {}) {
  static_assert(detail::kList<detail::Field<M>>);
  return detail::arg<M>(id, ArgKind::repeated, help, {}, {}, false);
}
template <auto M>
consteval ArgSpec positional(std::string_view id, std::string_view help = {}) {
  using F = detail::Field<M>;
  static_assert(!std::is_same_v<F, bool> && !detail::kList<F>);
  return detail::arg<M>(id, ArgKind::positional, help, {}, {}, !detail::kOptional<F>);
}
template <auto M>
consteval ArgSpec positionals(std::string_view id, std::string_view help = {}) {
  static_assert(detail::kList<detail::Field<M>>);
  return detail::arg<M>(id, ArgKind::positionals, help, {}, {}, true);
}
template <auto M>
consteval ArgSpec rest(std::string_view id, std::string_view help = {}) {
  static_assert(detail::kList<detail::Field<M>>);
  return detail::arg<M>(id, ArgKind::rest, help, {}, {}, false);
}

template <typename Parent, typename T>
void* enter(void* parent) {
  return &static_cast<Parent*>(parent)->command.template emplace<T>();
}

// The command that fills a `T` inside a `Parent`; every argument must fill a field of `T`.
template <typename Parent, typename T>
consteval CommandSpec command(CommandText text, std::span<const ArgSpec> args = {},
                              std::span<const CommandSpec> commands = {}) {
  for (const ArgSpec& a : args) {
    if (a.owner != &detail::kTag<T>) throw "an argument fills a field of another command";
  }
  return {T::kName, text, args, commands, &enter<Parent, T>};
}

}  // namespace zarn::main::cli
