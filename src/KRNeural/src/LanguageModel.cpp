#include "KRNeural/LanguageModel.h"

#include "KRNeural/Error.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"
#include "model/Linear.h"
#include "model/Ops.h"

#include <algorithm>
#include <array>
#include <cblas.h>
#include <cstring>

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
    KVFormat kvCache = KVFormat::F16;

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
    const ModelConfig& c = impl->config;
    const WeightStore& w = impl->weights;
    const auto& quant = c.quantization;
    const int qSize = c.headCount * c.headDim;
    const int kvSize = c.kvHeadCount * c.headDim;

    impl->embedding = loadLinear(w, "model.embed_tokens", c.vocabSize, c.hiddenSize, quant, false);
    if (!c.tieWordEmbeddings)
        impl->head = loadLinear(w, "lm_head", c.vocabSize, c.hiddenSize, quant, false);
    impl->finalNorm = loadVector(w, "model.norm.weight", c.hiddenSize);
    impl->layers.resize(static_cast<std::size_t>(c.layerCount));
    for (int i = 0; i < c.layerCount; ++i) {
        const std::string p = "model.layers." + std::to_string(i) + ".";
        DecoderLayer& l = impl->layers[static_cast<std::size_t>(i)];
        l.inputNorm = loadVector(w, p + "input_layernorm.weight", c.hiddenSize);
        l.postAttentionNorm = loadVector(w, p + "post_attention_layernorm.weight", c.hiddenSize);
        l.q = loadLinear(w, p + "self_attn.q_proj", qSize, c.hiddenSize, quant, c.attentionBias);
        l.k = loadLinear(w, p + "self_attn.k_proj", kvSize, c.hiddenSize, quant, c.attentionBias);
        l.v = loadLinear(w, p + "self_attn.v_proj", kvSize, c.hiddenSize, quant, c.attentionBias);
        l.o = loadLinear(w, p + "self_attn.o_proj", c.hiddenSize, qSize, quant, false);
        if (c.family == DecoderFamily::Qwen3) {
            l.qNorm = loadVector(w, p + "self_attn.q_norm.weight", c.headDim);
            l.kNorm = loadVector(w, p + "self_attn.k_norm.weight", c.headDim);
        }
        l.gate = loadLinear(w, p + "mlp.gate_proj", c.intermediateSize, c.hiddenSize, quant, false);
        l.up = loadLinear(w, p + "mlp.up_proj", c.intermediateSize, c.hiddenSize, quant, false);
        l.down = loadLinear(w, p + "mlp.down_proj", c.hiddenSize, c.intermediateSize, quant, false);
    }
    return std::unique_ptr<LanguageModel>(new LanguageModel(std::move(impl)));
}

const ModelConfig& LanguageModel::config() const {
    return impl_->config;
}

ThreadPool& LanguageModel::threadPool() {
    return impl_->pool;
}

KVCache LanguageModel::newCache() const {
    const ModelConfig& c = impl_->config;
    std::vector<LayerCache> layers;
    layers.reserve(static_cast<std::size_t>(c.layerCount));
    for (int i = 0; i < c.layerCount; ++i)
        layers.emplace_back(c.kvHeadCount, c.headDim, c.maxPositions, impl_->kvCache);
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

void LanguageModel::forward(std::span<const std::int32_t> tokens, KVCache& cache, Logits which,
                            std::vector<float>& logits) {
    Impl& m = *impl_;
    const ModelConfig& c = m.config;
    const int rows = static_cast<int>(tokens.size());
    if (rows == 0)
        throw NeuralError("forward pass over no tokens");
    if (cache.layers().size() != static_cast<std::size_t>(c.layerCount) ||
        cache.layers().front().kvHeads() != c.kvHeadCount ||
        cache.layers().front().headDim() != c.headDim)
        throw NeuralError("the cache was not made for this model");
    for (auto t : tokens)
        if (t < 0 || t >= c.vocabSize)
            throw NeuralError("token id " + std::to_string(t) + " is outside the vocabulary");
    for (auto& layer : cache.layers())
        layer.reserveMore(rows);

    const int first = cache.offset();
    const int hidden = c.hiddenSize;
    const int qSize = c.headCount * c.headDim;
    const int kvSize = c.kvHeadCount * c.headDim;
    const float eps = static_cast<float>(c.rmsNormEps);
    const auto n = static_cast<std::size_t>(rows);
    auto& scratch = ScratchPool::shared();
    auto h = scratch.acquire(n * hidden);
    auto x = scratch.acquire(n * std::max(hidden, qSize));
    auto q = scratch.acquire(n * qSize);
    auto k = scratch.acquire(n * kvSize);
    auto v = scratch.acquire(n * kvSize);
    auto attended = scratch.acquire(n * qSize);
    auto gate = scratch.acquire(n * c.intermediateSize);
    const RopeTable rope(c.headDim, c.ropeTheta, first, rows);

    for (int t = 0; t < rows; ++t)
        linearRow(m.embedding, tokens[static_cast<std::size_t>(t)],
                  h.data() + static_cast<std::size_t>(t) * hidden);

    // One token's loops each fetch ahead what the next one reads; prompts
    // run few, long loops that gain nothing from it.
    const bool readAhead = rows == 1;
    const auto qkvOf = [](const DecoderLayer& l) { return std::array{&l.q, &l.k, &l.v}; };
    const auto aheadOf = [&](std::span<const Linear* const> layers, std::size_t rowAlign = 1) {
        return readAhead ? readAheadOf(layers, m.pool, rowAlign) : ThreadPool::ReadAhead{};
    };
    const auto headDim = static_cast<std::size_t>(c.headDim);
    for (std::size_t li = 0; li < m.layers.size(); ++li) {
        const DecoderLayer& l = m.layers[li];
        LayerCache& lc = cache.layers()[li];
        const Linear* const output[] = {&l.o};
        const Linear* const down[] = {&l.down};
        const ThreadPool::ReadAhead aheadOfOutput = aheadOf(output);
        {
            const StepProfile::Scope step(StepProfile::NormsElementwise);
            rmsNorm(h.data(), l.inputNorm.data(), rows, hidden, eps, x.data(), m.pool);
        }
        const StepProfile::Scope products(StepProfile::Matmul);
        const auto projections = qkvOf(l);
        float* outputs[] = {q.data(), k.data(), v.data()};
        if (rows == 1) {
            // Each head of q and k is normed (where the model does) and
            // rotated, and k and v go to the cache, by the thread that
            // produced them: on the calling thread after the loop, pulling
            // them from the other cores' caches took a few microseconds per
            // layer. The output projection's weights are fetched ahead, not
            // the cache: at long contexts attention is bound by its
            // arithmetic, and fetching its keys ahead measured slower.
            const int position = first;
            const RowsDone placeHeads = [&](std::size_t layer, std::size_t b, std::size_t e) {
                for (std::size_t at = b; at < e; at += headDim) {
                    float* head = outputs[layer] + at;
                    const int h = static_cast<int>(at / headDim);
                    const std::vector<float>* norm = layer == 0   ? &l.qNorm
                                                     : layer == 1 ? &l.kNorm
                                                                  : nullptr;
                    if (norm && !norm->empty())
                        rmsNorm(head, norm->data(), 1, c.headDim, eps, head, m.pool);
                    if (layer < 2)
                        applyRope(head, 1, 1, c.headDim, rope);
                    if (layer == 1)
                        lc.storeKey(h, position, head);
                    else if (layer == 2)
                        lc.storeValue(h, position, head);
                }
            };
            applyLinearsToRow(projections, x.data(), outputs, m.pool, aheadOfOutput, &placeHeads,
                              headDim);
            lc.advance(1);
        } else {
            applyLinears(projections, x.data(), rows, outputs, m.pool);
            if (!l.qNorm.empty()) {
                rmsNorm(q.data(), l.qNorm.data(), rows * c.headCount, c.headDim, eps, q.data(),
                        m.pool);
                rmsNorm(k.data(), l.kNorm.data(), rows * c.kvHeadCount, c.headDim, eps, k.data(),
                        m.pool);
            }
            applyRope(q.data(), rows, c.headCount, c.headDim, rope);
            applyRope(k.data(), rows, c.kvHeadCount, c.headDim, rope);
            lc.append(k.data(), v.data(), rows, kvSize);
        }
        {
            const StepProfile::Scope step(StepProfile::Attention);
            attention(q.data(), rows, c.headCount, lc, attended.data(), m.pool, aheadOfOutput);
        }
        applyLinear(l.o, attended.data(), rows, x.data(), m.pool,
                    readAhead ? readAheadOfGated(l.gate, l.up, &l.down, m.pool)
                              : ThreadPool::ReadAhead{});
        {
            const StepProfile::Scope step(StepProfile::NormsElementwise);
            for (std::size_t i = 0; i < n * hidden; ++i)
                h.data()[i] += x.data()[i];
            rmsNorm(h.data(), l.postAttentionNorm.data(), rows, hidden, eps, x.data(), m.pool);
        }
        const ScratchPool::Buffer preparedForDown =
            applyGated(l.gate, l.up, x.data(), rows, gate.data(), m.pool, aheadOf(down), &l.down);
        ThreadPool::ReadAhead afterDown;
        if (li + 1 < m.layers.size())
            afterDown = aheadOf(qkvOf(m.layers[li + 1]), headDim);
        else if (which != Logits::None)
            afterDown = aheadOf(std::array{&m.outputHead()});
        applyLinear(l.down, gate.data(), rows, x.data(), m.pool, afterDown, preparedForDown.data());
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        for (std::size_t i = 0; i < n * hidden; ++i)
            h.data()[i] += x.data()[i];
    }

    if (which == Logits::None) {
        logits.clear();
        return;
    }
    const int firstRow = which == Logits::Last ? rows - 1 : 0;
    const int outRows = rows - firstRow;
    {
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        rmsNorm(h.data() + static_cast<std::size_t>(firstRow) * hidden, m.finalNorm.data(), outRows,
                hidden, eps, x.data(), m.pool);
    }
    const StepProfile::Scope products(StepProfile::Matmul);
    // Every element is written by the product.
    logits.resize(static_cast<std::size_t>(outRows) * c.vocabSize);
    applyLinear(m.outputHead(), x.data(), outRows, logits.data(), m.pool);
}

} // namespace kr::neural
