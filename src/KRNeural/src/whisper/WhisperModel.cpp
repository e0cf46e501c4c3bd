/*
 * Runs a speech encoder-decoder on the CPU from a checkpoint folder. Loading parses config.json
 * first, because the tensor shapes follow from it, then gathers the tensors in one Weights object
 * that encoder and decoder share. encode turns a mel window into one row per audio position,
 * startSequence projects those rows into cross-attention keys and values for the decoder layers,
 * and feed runs tokens through the decoder and returns logits for the next one. A Sequence keeps
 * its self-attention cache between feeds and reaches weights and thread pool through a pointer to
 * the model, so both model and pool must outlive it.
 */
#include "KRNeural/WhisperModel.h"

#include "../ConfigJson.h"
#include "../kernels/KernelSet.h"
#include "../model/Linear.h"
#include "../model/Ops.h"
#include "KRNeural/Error.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"
#include "ReadFile.h"
#include "WhisperOps.h"

#include <array>
#include <cblas.h>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

namespace kr::neural {

namespace {

using config_json::positiveInt;

// The fallback covers a missing key only: a key that is present goes through positiveInt even when
// its value is null.
int optionalPositive(const nlohmann::json& j, const char* key, int fallback, int limit) {
    return j.contains(key) ? positiveInt(j, key, limit) : fallback;
}

constexpr float layerNormEps = 1e-5f;

// Scale and shift for one layer normalisation, one entry of each per model column.
struct Norm {
    std::vector<float> weight;
    std::vector<float> bias;
};

// The four projections are d x d matrices, and the heads are slices of their columns rather than
// matrices of their own.
struct Attention {
    Linear q, k, v, out;
};

// The feed-forward block of every layer: norm, fc1, GELU, fc2.
struct Mlp {
    Norm norm;
    Linear fc1, fc2;
};

struct EncoderLayer {
    Norm attnNorm;
    Attention attn;
    Mlp mlp;
};

// self attends to the tokens fed so far, cross to the encoder output. The k and v of cross run
// once per sequence in startSequence; its q and out run in every feed.
struct DecoderLayer {
    Norm selfNorm, crossNorm;
    Attention self, cross;
    Mlp mlp;
};

} // namespace

// Throws NeuralError for a combination of values the code below cannot run, so that load and
// encode can divide and index by these fields without checking again.
WhisperConfig WhisperConfig::parse(const std::string& configJson) {
    const nlohmann::json j = config_json::parseObject(configJson, "config.json");
    WhisperConfig c;
    c.melBins = optionalPositive(j, "num_mel_bins", 80, 1024);
    if (c.melBins != 80 && c.melBins != 128)
        throw NeuralError("config.json: num_mel_bins must be 80 or 128");
    c.modelSize = positiveInt(j, "d_model", 1 << 16);
    c.encoderLayers = positiveInt(j, "encoder_layers", 256);
    c.decoderLayers = positiveInt(j, "decoder_layers", 256);
    c.encoderHeads = positiveInt(j, "encoder_attention_heads", 1024);
    c.decoderHeads = positiveInt(j, "decoder_attention_heads", 1024);
    c.encoderFfn = positiveInt(j, "encoder_ffn_dim", 1 << 18);
    c.decoderFfn = positiveInt(j, "decoder_ffn_dim", 1 << 18);
    c.sourcePositions = optionalPositive(j, "max_source_positions", 1500, 1 << 16);
    c.targetPositions = optionalPositive(j, "max_target_positions", 448, 1 << 16);
    c.vocabSize = positiveInt(j, "vocab_size", 1 << 24);
    // Heads are equal slices of a row: 384 columns and 6 heads give 64 each, while 5 heads would
    // leave 4 columns that belong to no head.
    if (c.modelSize % c.encoderHeads != 0 || c.modelSize % c.decoderHeads != 0)
        throw NeuralError("config.json: d_model is not a multiple of the head count");
    // The front end always makes 30 s windows of 3000 frames, halved by the
    // second convolution.
    if (c.sourcePositions * 2 != whisper_audio::windowFrames)
        throw NeuralError("config.json: max_source_positions must be 1500");
    c.quantization = config_json::quantization(j);
    return c;
}

WhisperConfig WhisperConfig::fromFolder(const std::filesystem::path& folder) {
    return parse(readWholeFile(folder / "config.json"));
}

// load passes this kernelSet to loadLinear, and encode and feed run the products with the same
// one, so loading and running cannot disagree about the kernels.
struct WhisperModel::Weights {
    // The kernels the model runs, chosen when it was loaded.
    const kernels::KernelSet* kernelSet = &kernels::chosenKernels();
    WeightStore store;
    Linear conv1, conv2;
    // One row of modelSize floats per audio position, the same layout as the output of the second
    // convolution, so the two are added element by element.
    std::vector<float> encoderPositions;
    std::vector<EncoderLayer> encoder;
    Norm encoderNorm;
    Linear embed; // also the output head
    // One row per token position, indexed by the absolute position in the sequence and not by the
    // index within one feed.
    std::vector<float> decoderPositions;
    std::vector<DecoderLayer> decoder;
    Norm decoderNorm;
};

namespace {

Norm loadNorm(const WeightStore& s, const std::string& p, int size) {
    return {loadVector(s, p + ".weight", size), loadVector(s, p + ".bias", size)};
}

// The last argument is false for k_proj alone, because checkpoints of this model have no bias on
// the key projection.
Attention loadAttention(const kernels::KernelSet& ks, const WeightStore& s, const std::string& p,
                        int d, const std::optional<QuantizationConfig>& q) {
    Attention a;
    a.q = loadLinear(ks, s, p + ".q_proj", d, d, q, true);
    a.k = loadLinear(ks, s, p + ".k_proj", d, d, q, false);
    a.v = loadLinear(ks, s, p + ".v_proj", d, d, q, true);
    a.out = loadLinear(ks, s, p + ".out_proj", d, d, q, true);
    return a;
}

// The prefix is that of the layer itself, since the checkpoint keeps these tensors directly under
// it. Sizes are passed as outputs, then inputs: fc1 widens d to ffn and fc2 narrows it back.
Mlp loadMlp(const kernels::KernelSet& ks, const WeightStore& s, const std::string& p, int d,
            int ffn, const std::optional<QuantizationConfig>& q) {
    Mlp m;
    m.norm = loadNorm(s, p + ".final_layer_norm", d);
    m.fc1 = loadLinear(ks, s, p + ".fc1", ffn, d, q, true);
    m.fc2 = loadLinear(ks, s, p + ".fc2", d, ffn, q, true);
    return m;
}

// x += fc2(gelu(fc1(norm(x)))) over `rows` rows; `h` holds rows x d and
// `hidden` rows x the block's width. With `readAhead` (a one-token step), fc1
// fetches fc2's weights ahead and fc2 `afterFc2`.
void applyMlp(const kernels::KernelSet& ks, const Mlp& m, float* x, int rows, int d, float* h,
              float* hidden, ThreadPool& pool, bool readAhead = false,
              const ThreadPool::ReadAhead& afterFc2 = {}) {
    using namespace whisper_ops;
    {
        // The braces end this profile step before the matrix products start.
        const StepProfile::Scope step(StepProfile::NormsElementwise);
        layerNorm(x, m.norm.weight.data(), m.norm.bias.data(), rows, d, layerNormEps, h, pool);
    }
    const Linear* const fc2[] = {&m.fc2};
    const ThreadPool::ReadAhead aheadOfFc2 =
        readAhead ? readAheadOf(fc2, pool) : ThreadPool::ReadAhead{};
    if (rows == 1) {
        // GELU and fc2's input in fc1's loop, by the threads that produced
        // each chunk: on the calling thread after it, both kept the workers
        // waiting.
        const ScratchPool::Buffer preparedFc2 =
            applyActivatedRow(ks, m.fc1, h, hidden, ks.gelu, pool, aheadOfFc2, &m.fc2);
        // hidden has already been through GELU here, so another call would apply it twice.
        // preparedFc2 has to stay alive until this product is done.
        applyLinear(ks, m.fc2, hidden, 1, h, pool, afterFc2, preparedFc2.data());
    } else {
        applyLinear(ks, m.fc1, h, rows, hidden, pool, aheadOfFc2);
        gelu(ks, hidden, static_cast<std::size_t>(rows) * m.fc1.out, pool);
        // h can be the output although it held the normalised input, because fc1 has finished
        // reading it by now.
        applyLinear(ks, m.fc2, hidden, rows, h, pool, afterFc2);
    }
    const StepProfile::Scope step(StepProfile::NormsElementwise);
    ks.axpy(1.0f, h, x, static_cast<std::size_t>(rows) * d);
}

// Convolution kernels (out x in x 3) stay floats: they are small and the
// quantized layout groups along rows of a plain matrix.
Linear loadConv(const WeightStore& s, const std::string& p, int out, int in) {
    // The out x in x 3 kernel is used as a plain matrix with in * 3 columns, where column c * 3 +
    // k is tap k of channel c. convolve gathers its input rows in that order, so 80 mel bins give
    // 240 columns, and tap 1 of channel 2 is column 7.
    Linear l;
    l.out = out;
    l.in = in * 3;
    l.dense = loadFloats(s, p + ".weight", {out, in, 3});
    l.bias = loadVector(s, p + ".bias", out);
    return l;
}

} // namespace

std::unique_ptr<WhisperModel> WhisperModel::load(const std::filesystem::path& folder,
                                                 ThreadPool& pool) {
    return load(folder, WhisperConfig::fromFolder(folder), pool);
}

// Takes the configuration from the caller instead of the folder; its sizes must still match the
// tensors there. The model keeps a pointer to the pool and does not own it. The BLAS thread count
// set here applies to the whole process.
std::unique_ptr<WhisperModel> WhisperModel::load(const std::filesystem::path& folder,
                                                 WhisperConfig config, ThreadPool& pool) {
    // Matrix products are spread over the runtime's pool (without the vector
    // kernels, one single-threaded sgemm per worker); threads of the BLAS
    // library would compete with it.
    openblas_set_num_threads(1);
    std::unique_ptr<WhisperModel> m(new WhisperModel());
    m->config_ = std::move(config);
    m->pool_ = &pool;
    // Refers to the stored configuration, since the parameter has been moved from.
    const WhisperConfig& c = m->config_;
    auto w = std::make_unique<Weights>();
    const kernels::KernelSet& ks = *w->kernelSet;
    w->store = WeightStore::openFolder(folder);
    const WeightStore& s = w->store;
    // Checkpoints converted from the training framework name every tensor
    // under "model."; some exports drop that prefix.
    const std::string root = s.find("model.encoder.conv1.weight") ? "model." : "";
    const int d = c.modelSize;
    const auto& q = c.quantization;
    w->conv1 = loadConv(s, root + "encoder.conv1", d, c.melBins);
    w->conv2 = loadConv(s, root + "encoder.conv2", d, d);
    w->encoderPositions =
        loadFloats(s, root + "encoder.embed_positions.weight", {c.sourcePositions, d});
    for (int i = 0; i < c.encoderLayers; ++i) {
        // With the root above and the suffixes added by the loaders, a full name reads
        // "model.encoder.layers.0.self_attn.q_proj".
        const std::string p = root + "encoder.layers." + std::to_string(i);
        EncoderLayer l;
        l.attnNorm = loadNorm(s, p + ".self_attn_layer_norm", d);
        l.attn = loadAttention(ks, s, p + ".self_attn", d, q);
        l.mlp = loadMlp(ks, s, p, d, c.encoderFfn, q);
        w->encoder.push_back(std::move(l));
    }
    w->encoderNorm = loadNorm(s, root + "encoder.layer_norm", d);
    // A vocabSize x d matrix serves both ends of the decoder: row id is the embedding of token id,
    // and the product with a d-wide vector gives one logit per token.
    w->embed = loadLinear(ks, s, root + "decoder.embed_tokens", c.vocabSize, d, q, false);
    w->decoderPositions =
        loadFloats(s, root + "decoder.embed_positions.weight", {c.targetPositions, d});
    for (int i = 0; i < c.decoderLayers; ++i) {
        const std::string p = root + "decoder.layers." + std::to_string(i);
        DecoderLayer l;
        l.selfNorm = loadNorm(s, p + ".self_attn_layer_norm", d);
        l.self = loadAttention(ks, s, p + ".self_attn", d, q);
        // The checkpoint calls cross-attention "encoder_attn".
        l.crossNorm = loadNorm(s, p + ".encoder_attn_layer_norm", d);
        l.cross = loadAttention(ks, s, p + ".encoder_attn", d, q);
        l.mlp = loadMlp(ks, s, p, d, c.decoderFfn, q);
        w->decoder.push_back(std::move(l));
    }
    w->decoderNorm = loadNorm(s, root + "decoder.layer_norm", d);
    m->w_ = std::move(w);
    return m;
}

// Placed after the definition of Weights, because the code that destroys the weights needs the
// complete type.
WhisperModel::~WhisperModel() = default;

// Counts one attention projection and multiplies, as all of them are d x d: four per encoder
// layer, eight per decoder layer with its two attentions. Norms and convolution biases are left
// out of the total.
std::size_t WhisperModel::weightBytes() const {
    std::size_t total = (w_->conv1.dense.size() + w_->conv2.dense.size() +
                         w_->encoderPositions.size() + w_->decoderPositions.size()) *
                        sizeof(float);
    total += w_->embed.weightBytes();
    for (const auto& l : w_->encoder)
        total += l.attn.q.weightBytes() * 4 + l.mlp.fc1.weightBytes() + l.mlp.fc2.weightBytes();
    for (const auto& l : w_->decoder)
        total += l.self.q.weightBytes() * 8 + l.mlp.fc1.weightBytes() + l.mlp.fc2.weightBytes();
    return total;
}

// mel holds melBins rows of 3000 frames, channel after channel, which is 240,000 floats for 80
// bins. Its length cannot be checked through the pointer, so the caller must supply a full window.
// The result is sourcePositions rows of modelSize floats, as startSequence expects.
std::vector<float> WhisperModel::encode(const float* mel) const {
    using namespace whisper_ops;
    ThreadPool& pool = *pool_;
    const kernels::KernelSet& ks = *w_->kernelSet;
    const WhisperConfig& c = config_;
    const int d = c.modelSize;
    const int n = c.sourcePositions;
    const std::size_t size = static_cast<std::size_t>(n) * d;
    auto& scratch = ScratchPool::shared();

    auto first = scratch.acquire(static_cast<std::size_t>(2 * n) * d);
    // Stride 1 keeps all 3000 frames. The input is ordered by channel but the output by time, one
    // row of d values per frame.
    conv1d3(ks, w_->conv1, mel, c.melBins, 2 * n, 1, first.data(), pool);
    gelu(ks, first.data(), static_cast<std::size_t>(2 * n) * d, pool);
    std::vector<float> x(size);
    // The first convolution left its rows in time order, hence the other variant. Stride 2 halves
    // 3000 rows to 1500: output row 10 reads rows 19, 20 and 21, and row 0 takes zero for the row
    // before the start.
    conv1d3TimeMajor(ks, w_->conv2, first.data(), d, 2 * n, 2, x.data(), pool);
    gelu(ks, x.data(), size, pool);
    for (std::size_t i = 0; i < size; ++i)
        x[i] += w_->encoderPositions[i];

    // These buffers are reused by every layer. h in turn holds the normalised input, the attention
    // output and the feed-forward block's working rows.
    auto h = scratch.acquire(size);
    auto q = scratch.acquire(size);
    auto k = scratch.acquire(size);
    auto v = scratch.acquire(size);
    auto a = scratch.acquire(size);
    auto mlp = scratch.acquire(static_cast<std::size_t>(n) * c.encoderFfn);
    const int hd = d / c.encoderHeads;
    for (const EncoderLayer& l : w_->encoder) {
        layerNorm(x.data(), l.attnNorm.weight.data(), l.attnNorm.bias.data(), n, d, layerNormEps,
                  h.data(), pool);
        const Linear* projections[] = {&l.attn.q, &l.attn.k, &l.attn.v};
        float* outputs[] = {q.data(), k.data(), v.data()};
        applyLinears(ks, projections, h.data(), n, outputs, pool);
        // Queries and keys both span all n positions and no causal mask applies, so a position
        // also sees the audio after it.
        fullAttention(ks, q.data(), k.data(), v.data(), n, n, c.encoderHeads, hd, a.data(), pool);
        applyLinear(ks, l.attn.out, a.data(), n, h.data(), pool);
        // x carries the residual sum through the layers; the norms write to h and leave x as it
        // is.
        ks.axpy(1.0f, h.data(), x.data(), size);
        applyMlp(ks, l.mlp, x.data(), n, d, h.data(), mlp.data(), pool);
    }
    std::vector<float> out(size);
    layerNorm(x.data(), w_->encoderNorm.weight.data(), w_->encoderNorm.bias.data(), n, d,
              layerNormEps, out.data(), pool);
    return out;
}

// The encoder output stays the same for a whole sequence, so its keys and values are projected
// once here and feed never has to touch it again. The size check guards the reads of n x d floats
// below.
WhisperModel::Sequence WhisperModel::startSequence(const std::vector<float>& encoded) const {
    const WhisperConfig& c = config_;
    const int d = c.modelSize;
    const int n = c.sourcePositions;
    const int heads = c.decoderHeads;
    const int hd = d / heads;
    if (encoded.size() != static_cast<std::size_t>(n) * d)
        throw NeuralError("encoder output has the wrong size");
    const kernels::KernelSet& ks = *w_->kernelSet;
    Sequence s;
    s.model_ = this;
    std::vector<LayerCache> layers;
    // Float buffers shared by all layers, as their contents are narrowed into the layer's own
    // vectors before the next layer overwrites them.
    auto k = ScratchPool::shared().acquire(static_cast<std::size_t>(n) * d);
    auto v = ScratchPool::shared().acquire(static_cast<std::size_t>(n) * d);
    for (const DecoderLayer& l : w_->decoder) {
        layers.emplace_back(heads, hd, c.targetPositions);
        const Linear* projections[] = {&l.cross.k, &l.cross.v};
        float* outputs[] = {k.data(), v.data()};
        applyLinears(ks, projections, encoded.data(), n, outputs, *pool_);
        // Head-major so that a query row reads each head's keys contiguously.
        std::vector<std::uint16_t> keys(static_cast<std::size_t>(n) * d), values(keys.size());
        for (int h = 0; h < heads; ++h)
            for (int t = 0; t < n; ++t) {
                // Moves from rows that hold all heads side by side to one block per head. With d
                // 384, 64 columns per head and 1500 positions, head 2 at position 5 goes from 5 *
                // 384 + 128 = 2048 to (2 * 1500 + 5) * 64 = 192320.
                const std::size_t src = static_cast<std::size_t>(t) * d + h * hd;
                const std::size_t dst = (static_cast<std::size_t>(h) * n + t) * hd;
                // Sixteen-bit floats halve the memory: at d 384 a layer's keys and values take 2.3
                // MB instead of 4.6 MB.
                ks.narrowToHalf(k.data() + src, keys.data() + dst, hd);
                ks.narrowToHalf(v.data() + src, values.data() + dst, hd);
            }
        // Pushed in decoder order, because feed looks them up by layer index.
        s.crossKeys_.push_back(std::move(keys));
        s.crossValues_.push_back(std::move(values));
    }
    s.self_ = KVCache(std::move(layers));
    return s;
}

// Trims as many positions as the cache holds. The cross keys and values stay, so the same audio
// can be decoded again from position 0.
void WhisperModel::Sequence::reset() {
    self_.trim(self_.offset());
}

// Continues after the tokens of earlier calls and returns unnormalised logits for the last token
// only, so a prompt of several tokens pays for one output product. Bad input is rejected before
// the first cache append, and the sequence can still be used after such an error.
std::vector<float> WhisperModel::Sequence::feed(const std::vector<std::int32_t>& tokens) {
    using namespace whisper_ops;
    const WhisperModel& m = *model_;
    const WhisperConfig& c = m.config_;
    ThreadPool& pool = *m.pool_;
    const kernels::KernelSet& ks = *m.w_->kernelSet;
    const int d = c.modelSize;
    const int rows = static_cast<int>(tokens.size());
    const int heads = c.decoderHeads;
    const int hd = d / heads;
    const int n = c.sourcePositions;
    const int offset = self_.offset();
    // Without a row there would be no last row to take the logits from.
    if (rows == 0)
        throw NeuralError("no tokens to feed");
    // Exactly filling the context is allowed: with 448 positions and 446 used, two more tokens fit
    // and three throw.
    if (offset + rows > c.targetPositions)
        throw NeuralError("the decoder context of " + std::to_string(c.targetPositions) +
                          " tokens is full");
    const std::size_t size = static_cast<std::size_t>(rows) * d;
    std::vector<float> x(size);
    for (int r = 0; r < rows; ++r) {
        const int id = tokens[r];
        if (id < 0 || id >= c.vocabSize)
            throw NeuralError("token id " + std::to_string(id) + " is outside the vocabulary");
        float* xr = x.data() + static_cast<std::size_t>(r) * d;
        linearRow(ks, m.w_->embed, id, xr);
        // Positions continue across calls: after a prompt of 4 tokens, the next token takes row 4.
        const float* pos = m.w_->decoderPositions.data() + static_cast<std::size_t>(offset + r) * d;
        for (int i = 0; i < d; ++i)
            xr[i] += pos[i];
    }
    auto& scratch = ScratchPool::shared();
    auto h = scratch.acquire(size);
    auto q = scratch.acquire(size);
    auto k = scratch.acquire(size);
    auto v = scratch.acquire(size);
    auto a = scratch.acquire(size);
    auto mlp = scratch.acquire(static_cast<std::size_t>(rows) * c.decoderFfn);
    // Used for cross-attention, whose scores are computed in this function. A head width of 64
    // gives 1/8.
    const float scale = 1.0f / std::sqrt(static_cast<float>(hd));
    // One token's loops each fetch ahead the weights the next one reads, as
    // the language model's do.
    const bool readAhead = rows == 1;
    const auto aheadOf = [&](std::span<const Linear* const> layers) {
        return readAhead ? readAheadOf(layers, pool) : ThreadPool::ReadAhead{};
    };
    using Step = StepProfile;
    for (std::size_t li = 0; li < m.w_->decoder.size(); ++li) {
        const DecoderLayer& l = m.w_->decoder[li];
        LayerCache& cache = self_.layer(li);
        const Linear* const selfOut[] = {&l.self.out};
        const Linear* const crossQ[] = {&l.cross.q};
        const Linear* const crossOut[] = {&l.cross.out};
        {
            const Step::Scope step(Step::NormsElementwise);
            layerNorm(x.data(), l.selfNorm.weight.data(), l.selfNorm.bias.data(), rows, d,
                      layerNormEps, h.data(), pool);
        }
        // Lasts until the end of this layer's pass, with the shorter steps below nested inside it.
        const Step::Scope products(Step::Matmul);
        const Linear* projections[] = {&l.self.q, &l.self.k, &l.self.v};
        float* outputs[] = {q.data(), k.data(), v.data()};
        applyLinears(ks, projections, h.data(), rows, outputs, pool, aheadOf(selfOut));
        {
            const Step::Scope step(Step::Attention);
            // Appended before attention runs, so that a new token finds its own key and value in
            // the cache too.
            cache.append(k.data(), v.data(), rows, static_cast<std::size_t>(d));
            attention(ks, q.data(), rows, heads, cache, a.data(), pool, aheadOf(selfOut));
        }
        applyLinear(ks, l.self.out, a.data(), rows, h.data(), pool, aheadOf(crossQ));
        {
            const Step::Scope step(Step::NormsElementwise);
            ks.axpy(1.0f, h.data(), x.data(), size);
            layerNorm(x.data(), l.crossNorm.weight.data(), l.crossNorm.bias.data(), rows, d,
                      layerNormEps, h.data(), pool);
        }
        // Reuses q, which self-attention has finished reading.
        applyLinear(ks, l.cross.q, h.data(), rows, q.data(), pool, aheadOf(crossOut));
        // Scaled once here rather than every score of every head.
        for (std::size_t i = 0; i < size; ++i)
            q.data()[i] *= scale;
        // Optional so that reset can end the step before the output projection, without another
        // block around the code.
        std::optional<Step::Scope> crossStep(std::in_place, Step::Attention);
        const std::uint16_t* keys = crossKeys_[li].data();
        const std::uint16_t* values = crossValues_[li].data();
        pool.parallelFor(
            static_cast<std::size_t>(rows) * heads, 1,
            [&](std::size_t b, std::size_t e) {
                // Acquired inside the chunk, so threads working at the same time do not share
                // scores.
                auto s = ScratchPool::shared().acquire(static_cast<std::size_t>(n));
                for (std::size_t task = b; task < e; ++task) {
                    // One task is one head of one row: with 6 heads, task 13 is row 2, head 1. Its
                    // query starts at 2 * 384 + 64 = 832 for d 384, and its keys at 1500 * 64 =
                    // 96000 in the head-major layout made by startSequence.
                    const int r = static_cast<int>(task / heads);
                    const int g = static_cast<int>(task % heads);
                    const float* qv = q.data() + static_cast<std::size_t>(r) * d + g * hd;
                    const std::uint16_t* kh = keys + static_cast<std::size_t>(g) * n * hd;
                    const std::uint16_t* vh = values + static_cast<std::size_t>(g) * n * hd;
                    // Scores and the weighted sum as two matrix-vector
                    // products over this head's 1,500 positions.
                    ks.halfRowsMatvec(DType::F16, reinterpret_cast<const std::byte*>(kh), hd, qv,
                                      s.data(), 0, n);
                    // The weights stay unnormalised and the factor is applied to the result
                    // instead, which takes 64 multiplications for a head of that width rather than
                    // 1500.
                    const float inverse = ks.softmaxUnnormalised(s.data(), n);
                    // Each task writes its own slice of a, so the tasks need no locking.
                    float* o = a.data() + static_cast<std::size_t>(r) * d + g * hd;
                    ks.halfMatvecTransposed(vh, n, hd, s.data(), o);
                    for (int i = 0; i < hd; ++i)
                        o[i] *= inverse;
                }
            },
            aheadOf(crossOut));
        crossStep.reset();
        // The feed-forward block comes next, and for one row it runs fc1 through
        // applyActivatedRow, hence the matching read-ahead for the activated form.
        applyLinear(ks, l.cross.out, a.data(), rows, h.data(), pool,
                    readAhead ? readAheadOfActivated(ks, l.mlp.fc1, &l.mlp.fc2, pool)
                              : ThreadPool::ReadAhead{});
        {
            const Step::Scope step(Step::NormsElementwise);
            // Must come before applyMlp, which normalises x as it stands.
            ks.axpy(1.0f, h.data(), x.data(), size);
        }

        // What the block's last product fetches ahead: the next layer's self-attention projections
        // or, after the final layer, the output head.
        ThreadPool::ReadAhead afterMlp;
        if (li + 1 < m.w_->decoder.size()) {
            const DecoderLayer& following = m.w_->decoder[li + 1];
            afterMlp = aheadOf(std::array{&following.self.q, &following.self.k, &following.self.v});
        } else {
            afterMlp = aheadOf(std::array{&m.w_->embed});
        }
        applyMlp(ks, l.mlp, x.data(), rows, d, h.data(), mlp.data(), pool, readAhead, afterMlp);
    }
    // Earlier rows were needed for their cache entries; their logits are not computed.
    const float* last = x.data() + static_cast<std::size_t>(rows - 1) * d;
    std::vector<float> normed(d);
    {
        const Step::Scope step(Step::NormsElementwise);
        layerNorm(last, m.w_->decoderNorm.weight.data(), m.w_->decoderNorm.bias.data(), 1, d,
                  layerNormEps, normed.data(), pool);
    }
    const Step::Scope products(Step::Matmul);
    std::vector<float> logits(c.vocabSize);
    // One dot product per vocabulary row of the embedding matrix, which gives vocabSize logits.
    applyLinear(ks, m.w_->embed, normed.data(), 1, logits.data(), pool);
    return logits;
}

} // namespace kr::neural
