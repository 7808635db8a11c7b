#pragma once
// The model library, loaded at run time from the program's own folder the first time a command needs it, and
// kept for the life of the process (the back ends it registers point into it). Only the functions we call
// are looked up, under their current names. Any thread may call `llama_library`; the model functions
// themselves are called from the inference thread only.

#include <ggml-backend.h>
#include <llama.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dynamic_library.hpp"

namespace zarn::prose_compress::llm::loader {

namespace fs = std::filesystem;

// The file names of the model library, tried in this order in the program's folder.
inline constexpr const char* kLlamaLibraryNames[] = {"libllama.v0.4.0.so", "libllama.so"};

#define ZARN_LLAMA_FUNCTIONS(X)         \
  X(llama_log_set)                      \
  X(ggml_log_set)                       \
  X(ggml_backend_load_all_from_path)    \
  X(ggml_backend_reg_count)             \
  X(ggml_backend_dev_count)             \
  X(ggml_backend_dev_get)               \
  X(ggml_backend_dev_type)              \
  X(llama_backend_init)                 \
  X(llama_backend_free)                 \
  X(llama_max_devices)                  \
  X(llama_model_default_params)         \
  X(llama_model_load_from_file)         \
  X(llama_model_free)                   \
  X(llama_model_get_vocab)              \
  X(llama_context_default_params)       \
  X(llama_init_from_model)              \
  X(llama_free)                         \
  X(llama_n_batch)                      \
  X(llama_n_ctx)                        \
  X(llama_tokenize)                     \
  X(llama_vocab_is_eog)                 \
  X(llama_token_to_piece)               \
  X(llama_batch_init)                   \
  X(llama_batch_free)                   \
  X(llama_decode)                       \
  X(llama_sampler_chain_default_params) \
  X(llama_sampler_chain_init)           \
  X(llama_sampler_chain_add)            \
  X(llama_sampler_init_temp)            \
  X(llama_sampler_init_top_p)           \
  X(llama_sampler_init_greedy)          \
  X(llama_sampler_sample)               \
  X(llama_sampler_free)

struct LlamaLibrary {
  fs::path path;
  platform::DynamicLibrary library;  // also resolves the symbols of its dependencies (ggml, gguf)
#define ZARN_LLAMA_FIELD(name) decltype(&::name) name;
  ZARN_LLAMA_FUNCTIONS(ZARN_LLAMA_FIELD)
#undef ZARN_LLAMA_FIELD
};

// The running program's folder, where the model library and its CPU plug-ins are installed.
std::optional<fs::path> program_dir();

// Loads the library on first use. Throws `Error` naming the folder and the loader's reason; a later call
// tries again.
const LlamaLibrary& llama_library();

}  // namespace zarn::prose_compress::llm::loader
