#include "llm/backend/generate_text.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

constexpr size_t kMinBatchTokens = 512;
constexpr size_t kMinTokenBuffer = 7;
constexpr int32_t kPieceBuffer = 8;
constexpr size_t kMaxPromptBytes = size_t{1} << 31;

std::string decode_error(int32_t code) {
  switch (code) {
    case 1:
      return "Decode Error 1: NoKvCacheSlot";
    case -1:
      return "Decode Error -1: n_tokens == 0";
    default:
      return fmt::format("Decode Error {}: unknown", code);
  }
}

// A batch of one sequence that frees itself.
class Batch {
public:
  Batch(const loader::LlamaLibrary& llama, size_t capacity)
      : llama_(llama),
        batch_(llama.llama_batch_init(static_cast<int32_t>(capacity), 0, 1)),
        capacity_(capacity) {}
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() { llama_.llama_batch_free(batch_); }

  bool add(llama_token token, llama_pos position, bool wants_logits) {
    auto i = static_cast<size_t>(batch_.n_tokens);
    if (i >= capacity_) return false;
    batch_.token[i] = token;
    batch_.pos[i] = position;
    batch_.n_seq_id[i] = 1;
    batch_.seq_id[i][0] = 0;
    batch_.logits[i] = wants_logits ? 1 : 0;
    ++batch_.n_tokens;
    return true;
  }
  void clear() { batch_.n_tokens = 0; }
  int32_t size() const { return batch_.n_tokens; }
  const llama_batch& get() const { return batch_; }

private:
  const loader::LlamaLibrary& llama_;
  llama_batch batch_;
  size_t capacity_;
};

std::vector<llama_token> tokenize(const loader::LlamaLibrary& llama, const llama_vocab* vocab,
                                  std::string_view prompt) {
  if (prompt.find('\0') != std::string_view::npos) throw Error("tokenize: the prompt holds a NUL character");
  if (prompt.size() >= kMaxPromptBytes) throw Error::format("tokenize: a prompt of {} bytes", prompt.size());
  std::string text(prompt);  // NUL-terminated
  auto length = static_cast<int32_t>(text.size());
  std::vector<llama_token> tokens(std::max(kMinTokenBuffer, text.size() / 2) + 1);
  int32_t n = llama.llama_tokenize(vocab, text.c_str(), length, tokens.data(),
                                   static_cast<int32_t>(tokens.size()), true, true);
  if (n < 0 && n != std::numeric_limits<int32_t>::min()) {
    tokens.resize(static_cast<size_t>(-n));
    n = llama.llama_tokenize(vocab, text.c_str(), length, tokens.data(), -n, true, true);
  }
  if (n < 0) throw Error::format("tokenize: llama.cpp returned {}", n);
  tokens.resize(static_cast<size_t>(n));
  return tokens;
}

// Raw bytes: a character may be split over two tokens, so the text is decoded once, at the end.
void append_piece(const loader::LlamaLibrary& llama, const llama_vocab* vocab, llama_token token,
                  std::string& bytes) {
  std::vector<char> piece(kPieceBuffer);
  int32_t n = llama.llama_token_to_piece(vocab, token, piece.data(), kPieceBuffer, 0, false);
  if (n < 0) {
    piece.resize(static_cast<size_t>(-n));
    n = llama.llama_token_to_piece(vocab, token, piece.data(), -n, 0, false);
  }
  if (n > 0) bytes.append(piece.data(), static_cast<size_t>(n));
}

// The length of a character from its first byte; 0 for a byte that cannot begin one.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A budget that ends inside a character leaves its first bytes behind: they are dropped, not replaced.
void drop_unfinished_character(std::string& bytes) {
  constexpr size_t kMaxContinuation = 3;
  for (size_t back = 1; back <= std::min(bytes.size(), kMaxContinuation + 1); ++back) {
    auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (sequence_length(byte) > back) bytes.resize(bytes.size() - back);
    return;
  }
}

}  // namespace

std::string generate_text(const loader::LlamaLibrary& llama, llama_model* model, std::string_view prompt,
                          const Sampling& sampling) {
  llama_context_params params = llama.llama_context_default_params();
  params.n_ctx = kContextTokens;
  params.flash_attn_type = static_cast<llama_flash_attn_type>(sampling.flash_attention);
  std::unique_ptr<llama_context, decltype(llama.llama_free)> context(
      llama.llama_init_from_model(model, params), llama.llama_free);
  if (!context) throw Error("context: null reference from llama.cpp");

  const llama_vocab* vocab = llama.llama_model_get_vocab(model);
  std::vector<llama_token> tokens = tokenize(llama, vocab, prompt);
  if (tokens.empty()) return {};
  // llama.cpp aborts the process on a batch larger than its limit, so the prompt is measured first.
  size_t limit = std::min<size_t>(llama.llama_n_batch(context.get()), llama.llama_n_ctx(context.get()));
  if (tokens.size() > limit) {
    throw Error::format("prompt decode: the prompt has {} tokens, more than the {} that fit in one batch",
                        tokens.size(), limit);
  }

  Batch batch(llama, std::max(tokens.size(), kMinBatchTokens));
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!batch.add(tokens[i], static_cast<llama_pos>(i), i + 1 == tokens.size())) {
      throw Error::format("batch add: Insufficient Space of {}", std::max(tokens.size(), kMinBatchTokens));
    }
  }
  if (int32_t code = llama.llama_decode(context.get(), batch.get())) {
    throw Error("prompt decode: " + decode_error(code));
  }

  std::unique_ptr<llama_sampler, decltype(llama.llama_sampler_free)> chain(
      llama.llama_sampler_chain_init(llama.llama_sampler_chain_default_params()), llama.llama_sampler_free);
  llama.llama_sampler_chain_add(chain.get(), llama.llama_sampler_init_temp(sampling.temperature));
  llama.llama_sampler_chain_add(chain.get(), llama.llama_sampler_init_top_p(sampling.top_p, 1));
  llama.llama_sampler_chain_add(chain.get(), llama.llama_sampler_init_greedy());

  std::string bytes;
  auto position = static_cast<llama_pos>(tokens.size());
  for (uint64_t generated = 0; generated < sampling.max_tokens; ++generated, ++position) {
    llama_token token = llama.llama_sampler_sample(chain.get(), context.get(), batch.size() - 1);
    if (llama.llama_vocab_is_eog(vocab, token)) break;
    append_piece(llama, vocab, token, bytes);
    batch.clear();
    if (!batch.add(token, position, true)) throw Error("batch: Insufficient Space of 1");
    if (int32_t code = llama.llama_decode(context.get(), batch.get()))
      throw Error("decode: " + decode_error(code));
  }
  drop_unfinished_character(bytes);
  return text::to_valid_utf8(bytes);
}

}  // namespace zarn::prose_compress::llm::backend
