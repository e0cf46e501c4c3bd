#pragma once

#include "KRNeural/KVCache.h"
#include "KRNeural/ModelConfig.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace kr::neural {

class ThreadPool;
namespace kernels {
struct KernelSet;
}

struct LoadOptions {
    // Worker threads including the caller; 0 means one per CPU the process may
    // use (usableCpus()).
    unsigned threads = 0;
    // How newCache() stores keys and values. F32 keeps the greedy tokens the
    // float reference's; F16 halves the cache's memory and what attention
    // reads at long contexts, but its rounding moved the tokens of deep
    // models with a few huge activation channels (docs/neural-runtime.md).
    KVFormat kvCache = KVFormat::F32;
};

// Which positions of a forward pass produce logits.
enum class Logits {
    None, // only advance the cache (prefill steps whose output is not used)
    Last, // the last position: what the next token is drawn from
    All,  // every position, row after row
};

// A Qwen2- or Qwen3-style decoder over memory-mapped weights, quantized with
// the affine group layout or unquantized. One forward pass at a time.
class LanguageModel {
public:
    static std::unique_ptr<LanguageModel> load(const std::filesystem::path& folder,
                                               const LoadOptions& options = {});
    ~LanguageModel();
    LanguageModel(const LanguageModel&) = delete;
    LanguageModel& operator=(const LanguageModel&) = delete;

    const ModelConfig& config() const;
    KVCache newCache() const;

    // Feeds `tokens` at the cache's current offset, advancing it by their
    // count. Returns the requested logits, vocabSize floats per row.
    std::vector<float> forward(std::span<const std::int32_t> tokens, KVCache& cache,
                               Logits which = Logits::Last);
    // The same, writing the logits into `logits` (resized, its storage
    // reused): a decoding loop that keeps one vector does not map and clear a
    // fresh vocabulary's worth of floats at every step, which the allocator
    // does for each new vector of that size on the calling thread while the
    // workers wait.
    void forward(std::span<const std::int32_t> tokens, KVCache& cache, Logits which,
                 std::vector<float>& logits);

    // Bytes of weights one decoding step reads: every linear layer, the output
    // head and one embedding row.
    std::size_t weightBytesPerToken() const;
    // Multiply-adds per token of the linear layers below the output head.
    std::size_t linearParameterCount() const;

    ThreadPool& threadPool();
    // The model runs the kernels chosen when it was loaded
    // (kernels::chosenKernels()); this lets the benchmark and the tests
    // compare paths on one loaded model. Caches made from then on store
    // with the new set's narrowing.
    void useKernels(const kernels::KernelSet& set);

private:
    struct Impl;
    class Pass;
    explicit LanguageModel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace kr::neural
