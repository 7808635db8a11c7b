#include "llm/scripted_model.hpp"

#include <ggml.h>
#include <gguf.h>

#include <stdexcept>
#include <utility>

#include "llm/loader/llama_library.hpp"

namespace zarn::testing {
namespace {

constexpr int kWidth = 64;  // the embedding width; the script must be shorter
constexpr int kFirstByteToken = 3;
constexpr size_t kTensorMemory = size_t{4} << 20;

template <typename F>
F* function(const char* name) {
  return prose_compress::llm::loader::llama_library().library.function<F>(name);
}
#define ZARN_GGML(name) function<decltype(::name)>(#name)

struct Vocabulary {
  std::vector<std::string> tokens{"<unk>", "<s>", "</s>"};
  std::vector<int32_t> types{LLAMA_TOKEN_TYPE_UNKNOWN, LLAMA_TOKEN_TYPE_CONTROL, LLAMA_TOKEN_TYPE_CONTROL};
  std::vector<int> script_ids;
};

Vocabulary vocabulary_for(const std::vector<std::string>& script) {
  Vocabulary vocab;
  for (int byte = 0; byte < 256; ++byte) {
    char name[8];
    snprintf(name, sizeof name, "<0x%02X>", byte);
    vocab.tokens.emplace_back(name);
    vocab.types.push_back(LLAMA_TOKEN_TYPE_BYTE);
  }
  for (const std::string& piece : script) {
    if (piece.size() == 1) {
      vocab.script_ids.push_back(kFirstByteToken + static_cast<unsigned char>(piece[0]));
      continue;
    }
    vocab.script_ids.push_back(static_cast<int>(vocab.tokens.size()));
    vocab.tokens.push_back(piece);
    vocab.types.push_back(LLAMA_TOKEN_TYPE_NORMAL);
  }
  return vocab;
}

}  // namespace

void write_scripted_model(const std::filesystem::path& path, const std::vector<std::string>& script) {
  if (script.empty() || script.size() + 1 >= kWidth) throw std::invalid_argument("script of 1 to 62 pieces");
  Vocabulary vocab = vocabulary_for(script);
  const auto size = static_cast<int>(vocab.tokens.size());
  std::vector<const char*> names;
  for (const std::string& token : vocab.tokens) names.push_back(token.c_str());
  std::vector<float> scores(vocab.tokens.size(), 0.0F);

  gguf_context* file = ZARN_GGML(gguf_init_empty)();
  ZARN_GGML(gguf_set_val_str)(file, "general.architecture", "llama");
  for (auto [key, value] : {std::pair{"context_length", 4096},
                            {"embedding_length", kWidth},
                            {"block_count", 1},
                            {"feed_forward_length", kWidth},
                            {"attention.head_count", 1}}) {
    ZARN_GGML(gguf_set_val_u32)(file, (std::string("llama.") + key).c_str(), value);
  }
  ZARN_GGML(gguf_set_val_f32)(file, "llama.attention.layer_norm_rms_epsilon", 1e-5F);
  ZARN_GGML(gguf_set_val_str)(file, "tokenizer.ggml.model", "llama");
  ZARN_GGML(gguf_set_arr_str)(file, "tokenizer.ggml.tokens", names.data(), size);
  ZARN_GGML(gguf_set_arr_data)(file, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, scores.data(), size);
  ZARN_GGML(gguf_set_arr_data)(file, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, vocab.types.data(), size);

  ggml_context* tensors = ZARN_GGML(ggml_init)({kTensorMemory, nullptr, false});
  auto add = [&](const std::string& name, int rows, float fill) {  // rows 0: a vector
    ggml_tensor* t = rows ? ZARN_GGML(ggml_new_tensor_2d)(tensors, GGML_TYPE_F32, kWidth, rows)
                          : ZARN_GGML(ggml_new_tensor_1d)(tensors, GGML_TYPE_F32, kWidth);
    auto* data = static_cast<float*>(t->data);
    std::fill(data, data + kWidth * std::max(rows, 1), fill);
    ZARN_GGML(ggml_set_name)(t, (name + ".weight").c_str());
    ZARN_GGML(gguf_add_tensor)(file, t);
    return data;
  };
  float* embedding = add("token_embd", size, 0.0F);
  float* output = add("output", size, 0.0F);
  for (const char* norm : {"output_norm", "blk.0.attn_norm", "blk.0.ffn_norm"}) add(norm, 0, 1.0F);
  for (const char* weight : {"attn_q", "attn_k", "attn_v", "attn_output", "ffn_gate", "ffn_up", "ffn_down"}) {
    add(std::string("blk.0.") + weight, kWidth, 0.0F);
  }
  // Dimension d of a token's embedding is its place in the script (0: not in it); the output row of the
  // piece at place i reads dimension i, and end of sequence reads the place after the last piece.
  std::vector<int> place(vocab.tokens.size(), 0);
  for (size_t i = 0; i < vocab.script_ids.size(); ++i) {
    place[vocab.script_ids[i]] = static_cast<int>(i) + 1;
    output[vocab.script_ids[i] * kWidth + static_cast<int>(i)] = 1.0F;
  }
  output[2 * kWidth + static_cast<int>(vocab.script_ids.size())] = 1.0F;
  for (int token = 0; token < size; ++token) embedding[token * kWidth + place[token]] = 1.0F;

  bool written = ZARN_GGML(gguf_write_to_file)(file, path.c_str(), false);
  ZARN_GGML(ggml_free)(tensors);
  ZARN_GGML(gguf_free)(file);
  if (!written) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace zarn::testing
