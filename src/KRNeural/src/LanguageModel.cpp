#include "KRNeural/LanguageModel.h"

#include "KRNeural/Error.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"
#include "kernels/KernelSet.h"
#include "model/Linear.h"
#include "model/Ops.h"

#include <algorithm>
#include <array>
#include <cblas.h>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace kr::neural {

namespace {

struct DecoderLayer {
    std::vector<float> inputNorm;
    std::vector<float> postAttentionNorm;
    Linear q, k, v, o;
    std::vector<float> qNorm; // per-head norms (Qwen3 family only)
    std::vector<float> kNorm;
    Linear gate, up, down;
};

} // namespace

struct LanguageModel::Impl {
    ModelConfig config;
    WeightStore weights;
    Linear embedding;
    Linear head; // unused when the head is tied to the embedding
    std::vector<float> finalNorm;
    std::vector<DecoderLayer> layers;
    ThreadPool pool;
    KVFormat kvCache = KVFormat::F32;
    // The kernels every pass runs, chosen at load.
    const kernels::KernelSet* kernelSet = &kernels::chosenKernels();

    Impl(ModelConfig c, WeightStore w, unsigned threads)
        : config(std::move(c)), weights(std::move(w)), pool(threads) {}

    const Linear& outputHead() const { return config.tieWordEmbeddings ? embedding : head; }
};

LanguageModel::LanguageModel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LanguageModel::~LanguageModel() {
    ScratchPool::shared().clear();
}

std::unique_ptr<LanguageModel> LanguageModel::load(const std::filesystem::path& folder,
                                                   const LoadOptions& options) {
    // The runtime parallelises matrix products itself (without the vector
    // kernels, one single-threaded sgemm per worker); OpenBLAS's own threads
    // would only compete with it.
    openblas_set_num_threads(1);
    ModelConfig config = ModelConfig::fromFolder(folder);
    WeightStore weights = WeightStore::openFolder(folder);
    auto impl = std::make_unique<Impl>(std::move(config), std::move(weights), options.threads);
    impl->kvCache = options.kvCache;
    const kernels::KernelSet& ks = *impl->kernelSet;
    const ModelConfig& c = impl->config;
    const WeightStore& w = impl->weights;
    const auto& quant = c.quantization;
    const int qSize = c.headCount * c.headDim;
    const int kvSize = c.kvHeadCount * c.headDim;

    impl->embedding =
        loadLinear(ks, w, "model.embed_tokens", c.vocabSize, c.hiddenSize, quant, false);
    if (!c.tieWordEmbeddings)
        impl->head = loadLinear(ks, w, "lm_head", c.vocabSize, c.hiddenSize, quant, false);
    impl->finalNorm = loadVector(w, "model.norm.weight", c.hiddenSize);
    impl->layers.resize(static_cast<std::size_t>(c.layerCount));
    for (int i = 0; i < c.layerCount; ++i) {
        const std::string p = "model.layers." + std::to_string(i) + ".";
        DecoderLayer& l = impl->layers[static_cast<std::size_t>(i)];
        l.inputNorm = loadVector(w, p + "input_layernorm.weight", c.hiddenSize);
        l.postAttentionNorm = loadVector(w, p + "post_attention_layernorm.weight", c.hiddenSize);
        l.q =
            loadLinear(ks, w, p + "self_attn.q_proj", qSize, c.hiddenSize, quant, c.attentionBias);
        l.k =
            loadLinear(ks, w, p + "self_attn.k_proj", kvSize, c.hiddenSize, quant, c.attentionBias);
        l.v =
            loadLinear(ks, w, p + "self_attn.v_proj", kvSize, c.hiddenSize, quant, c.attentionBias);
        l.o = loadLinear(ks, w, p + "self_attn.o_proj", c.hiddenSize, qSize, quant, false);
        if (c.family == DecoderFamily::Qwen3) {
            l.qNorm = loadVector(w, p + "self_attn.q_norm.weight", c.headDim);
            l.kNorm = loadVector(w, p + "self_attn.k_norm.weight", c.headDim);
        }
        l.gate =
            loadLinear(ks, w, p + "mlp.gate_proj", c.intermediateSize, c.hiddenSize, quant, false);
        l.up = loadLinear(ks, w, p + "mlp.up_proj", c.intermediateSize, c.hiddenSize, quant, false);
        l.down =
            loadLinear(ks, w, p + "mlp.down_proj", c.hiddenSize, c.intermediateSize, quant, false);
    }
    return std::unique_ptr<LanguageModel>(new LanguageModel(std::move(impl)));
}

const ModelConfig& LanguageModel::config() const {
    return impl_->config;
}

ThreadPool& LanguageModel::threadPool() {
    return impl_->pool;
}

void LanguageModel::useKernels(const kernels::KernelSet& set) {
    impl_->kernelSet = &set;
}

KVCache LanguageModel::newCache() const {
    const ModelConfig& c = impl_->config;
    std::vector<LayerCache> layers;
    layers.reserve(static_cast<std::size_t>(c.layerCount));
    for (int i = 0; i < c.layerCount; ++i)
        layers.emplace_back(c.kvHeadCount, c.headDim, c.maxPositions, impl_->kvCache,
                            impl_->kernelSet->narrowToHalf);
    return KVCache(std::move(layers));
}

std::size_t LanguageModel::weightBytesPerToken() const {
    std::size_t bytes = impl_->outputHead().weightBytes();
    bytes += impl_->embedding.weightBytes() / static_cast<std::size_t>(impl_->config.vocabSize);
    for (const auto& l : impl_->layers)
        for (const Linear* x : {&l.q, &l.k, &l.v, &l.o, &l.gate, &l.up, &l.down})
            bytes += x->weightBytes();
    return bytes;
}

std::size_t LanguageModel::linearParameterCount() const {
    std::size_t n = 0;
    for (const auto& l : impl_->layers)
        for (const Linear* x : {&l.q, &l.k, &l.v, &l.o, &l.gate, &l.up, &l.down})
            n += static_cast<std::size_t>(x->out) * x->in;
    return n;
}

std::vector<float> LanguageModel::forward(std::span<const std::int32_t> tokens, KVCache& cache,
                                          Logits which) {
    std::vector<float> logits;
    forward(tokens, cache, which, logits);
    return logits;
}

namespace {

// One pass's activations, rows x width each, from the shared scratch pool.
struct Activations {
    ScratchPool::Buffer h;        // the residual stream
    ScratchPool::Buffer x;        // a normed copy of it, then a block's output
    ScratchPool::Buffer q, k, v;  // the attention projections
    ScratchPool::Buffer attended; // attention's output, the output projection's input
    ScratchPool::Buffer gate;     // the gated MLP's activation, the down projection's input

    Activations(const ModelConfig& c, std::size_t rows) {
        const auto hidden = static_cast<std::size_t>(c.hiddenSize);
        const auto qSize = static_cast<std::size_t>(c.headCount) * c.headDim;
        const auto kvSize = static_cast<std::size_t>(c.kvHeadCount) * c.headDim;
        auto& scratch = ScratchPool::shared();
        h = scratch.acquire(rows * hidden);
        x = scratch.acquire(rows * std::max(hidden, qSize));
        q = scratch.acquire(rows * qSize);
        k = scratch.acquire(rows * kvSize);
        v = scratch.acquire(rows * kvSize);
        attended = scratch.acquire(rows * qSize);
        gate = scratch.acquire(rows * static_cast<std::size_t>(c.intermediateSize));
    }
};

} // namespace

// A pass over its tokens at the cache's offset, layer by layer. A decoding
// step (one token, decodeToken) and a prompt (more, feedPrompt) share every
// step of a layer but the attention projections, and differ in what their
// loops fetch ahead: each loop of a token fetches what the loop after it
// reads, and its q/k/v loop places the heads in the cache as they are
// produced; a prompt runs few, long loops over all its rows, which gain
// nothing from fetching ahead, and norms, rotates and stores its heads
// after the loop.
class LanguageModel::Pass {
public:
    Pass(Impl& m, KVCache& cache, std::span<const std::int32_t> tokens, Logits which)
        : m_(m), k_(*m.kernelSet), c_(m.config), cache_(cache),
          rows_(static_cast<int>(tokens.size())), first_(cache.offset()), which_(which),
          a_(m.config, tokens.size()), rope_(c_.headDim, c_.ropeTheta, first_, rows_) {
        for (int t = 0; t < rows_; ++t)
            linearRow(k_, m_.embedding, tokens[static_cast<std::size_t>(t)],
                      a_.h.data() + static_cast<std::size_t>(t) * c_.hiddenSize);
    }

    void decodeToken() {
        for (std::size_t li = 0; li < m_.layers.size(); ++li) {
            const DecoderLayer& l = m_.layers[li];
            const ThreadPool::ReadAhead aheadOfOutput = aheadOf(std::array{&l.o});
            normInput(l);
            const StepProfile::Scope products(StepProfile::Matmul);
            projectTokenAttention(l, cache_.layers()[li], aheadOfOutput);
            attend(l, cache_.layers()[li], aheadOfOutput,
                   readAheadOfGated(k_, l.gate, l.up, &l.down, m_.pool));
            const ScratchPool::Buffer preparedForDown =
                applyGated(k_, l.gate, l.up, a_.x.data(), 1, a_.gate.data(), m_.pool,
                           aheadOf(std::array{&l.down}), &l.down);
            down(l, afterDown(li), preparedForDown.data());
        }
    }

    void feedPrompt() {
        for (std::size_t li = 0; li < m_.layers.size(); ++li) {
            const DecoderLayer& l = m_.layers[li];
            normInput(l);
            const StepProfile::Scope products(StepProfile::Matmul);
            projectPromptAttention(l, cache_.layers()[li]);
            attend(l, cache_.layers()[li], {}, {});
            applyGated(k_, l.gate, l.up, a_.x.data(), rows_, a_.gate.data(), m_.pool);
            down(l, {}, nullptr);
        }
    }

    void writeLogits(std::vector<float>& logits) {
        if (which_ == Logits::None) {
            logits.clear();
            return;
        }
        const int firstRow = which_ == Logits::Last ? rows_ - 1 : 0;
        const int outRows = rows_ - firstRow;
        {
            const StepProfile::Scope step(StepProfile::NormsElementwise);
            rmsNorm(k_, a_.h.data() + static_cast<std::size_t>(firstRow) * c_.hiddenSize,
                    m_.finalNorm.data(), outRows, c_.hiddenSize, eps(), a_.x.data(), m_.pool);
        }
        const StepProfile::Scope products(StepProfile::Matmul);
        // Every element is written by the product.
        logits.resize(static_cast<std::size_t>(outRows) * c_.vocabSize);
        applyLinear(k_, m_.outputHead(), a_.x.data(), outRows, logits.data(), m_.pool);
    }

private:
    float eps() const { return static_cast<float>(c_.rmsNormEps); }
    std::size_t residualFloats() const {
        return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(c_.hiddenSize);
    }

    // What the one-token loop over `layers` reads, for the loop before it.
    ThreadPool::ReadAhead aheadOf(std::span<const Linear* const> layers,
                                  std::size_t rowAlign = 1) const {
        return readAheadOf(layers, m_.pool, rowAlign);
    }

    // What the loop after a token's down projection reads: the next layer's
    // q/k/v, or the output head.
    ThreadPool::ReadAhead afterDown(std::size_t li) const {
        if (li + 1 < m_.layers.size()) {
            const DecoderLayer& next = m_.layers[li + 1];
            return aheadOf(std::array{&next.q, &next.k, &next.v},
                           static_cast<std::size_t>(c_.headDim));
        }
        if (which_ != Logits::None)
            return aheadOf(std::array{&m_.outputHead()});
        return {};
    }

    void normInput(const DecoderLayer& l) {
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        rmsNorm(k_, a_.h.data(), l.inputNorm.data(), rows_, c_.hiddenSize, eps(), a_.x.data(),
                m_.pool);
    }

    // A token's q, k and v in one loop. Each head of q and k is normed (where
    // the model does) and rotated, and k and v go to the cache, by the thread
    // that produced them: on the calling thread after the loop, pulling them
    // from the other cores' caches took a few microseconds per layer. The
    // output projection's weights are fetched ahead, not the cache: at long
    // contexts attention is bound by its arithmetic, and fetching its keys
    // ahead measured slower.
    void projectTokenAttention(const DecoderLayer& l, LayerCache& lc,
                               const ThreadPool::ReadAhead& aheadOfOutput) {
        const auto headDim = static_cast<std::size_t>(c_.headDim);
        float* outputs[] = {a_.q.data(), a_.k.data(), a_.v.data()};
        const int position = first_;
        const RowsDone placeHeads = [&](std::size_t layer, std::size_t b, std::size_t e) {
            const std::vector<float>* norm = layer == 0   ? &l.qNorm
                                             : layer == 1 ? &l.kNorm
                                                          : nullptr;
            for (std::size_t at = b; at < e; at += headDim) {
                float* head = outputs[layer] + at;
                const int h = static_cast<int>(at / headDim);
                if (norm && !norm->empty())
                    rmsNorm(k_, head, norm->data(), 1, c_.headDim, eps(), head, m_.pool);
                if (layer < 2)
                    applyRope(head, 1, 1, c_.headDim, rope_);
                if (layer == 1)
                    lc.storeKey(h, position, head);
                else if (layer == 2)
                    lc.storeValue(h, position, head);
            }
        };
        applyLinearsToRow(k_, std::array{&l.q, &l.k, &l.v}, a_.x.data(), outputs, m_.pool,
                          aheadOfOutput, &placeHeads, headDim);
        lc.advance(1);
    }

    // A prompt's q, k and v over all rows, then their norms, rotations and
    // the cache.
    void projectPromptAttention(const DecoderLayer& l, LayerCache& lc) {
        float* outputs[] = {a_.q.data(), a_.k.data(), a_.v.data()};
        applyLinears(k_, std::array{&l.q, &l.k, &l.v}, a_.x.data(), rows_, outputs, m_.pool);
        if (!l.qNorm.empty()) {
            rmsNorm(k_, a_.q.data(), l.qNorm.data(), rows_ * c_.headCount, c_.headDim, eps(),
                    a_.q.data(), m_.pool);
            rmsNorm(k_, a_.k.data(), l.kNorm.data(), rows_ * c_.kvHeadCount, c_.headDim, eps(),
                    a_.k.data(), m_.pool);
        }
        applyRope(a_.q.data(), rows_, c_.headCount, c_.headDim, rope_);
        applyRope(a_.k.data(), rows_, c_.kvHeadCount, c_.headDim, rope_);
        lc.append(a_.k.data(), a_.v.data(), rows_,
                  static_cast<std::size_t>(c_.kvHeadCount) * c_.headDim);
    }

    // Attention against the cache, the output projection, the residual and
    // the norm before the MLP (into x). The loops fetch ahead what the loop
    // after each reads: `aheadOfOutput` during attention, `aheadOfMlp` during
    // the output projection (empty for a prompt).
    void attend(const DecoderLayer& l, const LayerCache& lc,
                const ThreadPool::ReadAhead& aheadOfOutput,
                const ThreadPool::ReadAhead& aheadOfMlp) {
        {
            const StepProfile::Scope step(StepProfile::Attention);
            attention(k_, a_.q.data(), rows_, c_.headCount, lc, a_.attended.data(), m_.pool,
                      aheadOfOutput);
        }
        applyLinear(k_, l.o, a_.attended.data(), rows_, a_.x.data(), m_.pool, aheadOfMlp);
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        addResidual();
        rmsNorm(k_, a_.h.data(), l.postAttentionNorm.data(), rows_, c_.hiddenSize, eps(),
                a_.x.data(), m_.pool);
    }

    // The down projection of the MLP's activation and the residual; a token's
    // input may come prepared from the gate/up loop.
    void down(const DecoderLayer& l, const ThreadPool::ReadAhead& next, const float* prepared) {
        applyLinear(k_, l.down, a_.gate.data(), rows_, a_.x.data(), m_.pool, next, prepared);
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        addResidual();
    }

    void addResidual() {
        float* h = a_.h.data();
        const float* x = a_.x.data();
        const std::size_t n = residualFloats();
        for (std::size_t i = 0; i < n; ++i)
            h[i] += x[i];
    }

    Impl& m_;
    const kernels::KernelSet& k_;
    const ModelConfig& c_;
    KVCache& cache_;
    const int rows_;
    const int first_;
    const Logits which_;
    Activations a_;
    const RopeTable rope_;
};

void LanguageModel::forward(std::span<const std::int32_t> tokens, KVCache& cache, Logits which,
                            std::vector<float>& logits) {
    const ModelConfig& c = impl_->config;
    if (tokens.empty())
        throw NeuralError("forward pass over no tokens");
    if (cache.layers().size() != static_cast<std::size_t>(c.layerCount) ||
        cache.layers().front().kvHeads() != c.kvHeadCount ||
        cache.layers().front().headDim() != c.headDim)
        throw NeuralError("the cache was not made for this model");
    for (auto t : tokens)
        if (t < 0 || t >= c.vocabSize)
            throw NeuralError("token id " + std::to_string(t) + " is outside the vocabulary");
    for (auto& layer : cache.layers())
        layer.reserveMore(static_cast<int>(tokens.size()));

    Pass pass(*impl_, cache, tokens, which);
    if (tokens.size() == 1)
        pass.decodeToken();
    else
        pass.feedPrompt();
    pass.writeLogits(logits);
}

} // namespace kr::neural
