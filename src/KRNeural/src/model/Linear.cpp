#include "Linear.h"

#include "../kernels/ByteTiles.h"
#include "../kernels/Gemm.h"
#include "../kernels/KernelSet.h"
#include "KRNeural/Error.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"

#include <algorithm>
#include <cblas.h>
#include <cmath>
#include <cstring>

namespace kr::neural {

namespace {

std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::string s = "[";
    for (std::size_t i = 0; i < shape.size(); ++i)
        s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
}

void expectShape(const TensorInfo& t, std::vector<std::int64_t> shape) {
    if (t.shape != shape)
        throw NeuralError("tensor \"" + t.name + "\" has shape " + shapeText(t.shape) +
                          ", expected " + shapeText(shape));
}

bool isFloat(DType d) {
    return d == DType::F32 || d == DType::F16 || d == DType::BF16;
}

void expectFloat(const TensorInfo& t) {
    if (!isFloat(t.dtype))
        throw NeuralError("tensor \"" + t.name + "\" has dtype " + dtypeName(t.dtype) +
                          ", expected a floating-point type");
}

// Up to 16 Mi floats (64 MiB) of dequantized weights in flight across all
// workers: large enough for sgemm to run at full rate, small enough for the
// scratch pool.
constexpr std::size_t tileFloats = std::size_t{16} << 20;

} // namespace

std::size_t Linear::weightBytes() const {
    const std::size_t biasBytes = bias.size() * sizeof(float);
    switch (kind) {
    case Kind::Quantized: {
        const std::size_t groups = static_cast<std::size_t>(out) * q.groupsPerRow();
        return biasBytes + static_cast<std::size_t>(out) * q.rowWords() * 4 +
               2 * groups * dtypeSize(q.affineType);
    }
    case Kind::Half:
        return biasBytes + static_cast<std::size_t>(out) * in * 2;
    case Kind::Float:
        break;
    }
    return biasBytes + dense.size() * sizeof(float);
}

Linear loadLinear(const kernels::KernelSet& k, const WeightStore& store, const std::string& prefix,
                  int out, int in, const std::optional<QuantizationConfig>& quantization,
                  bool withBias) {
    Linear layer;
    layer.out = out;
    layer.in = in;
    const TensorInfo& weight = store.require(prefix + ".weight");
    if (const TensorInfo* scales = store.find(prefix + ".scales")) {
        if (!quantization)
            throw NeuralError("tensor \"" + scales->name +
                              "\" is quantized but config.json has no quantization entry");
        const int bits = quantization->bits;
        const int groupSize = quantization->groupSize;
        if (in % groupSize != 0)
            throw NeuralError("tensor \"" + weight.name + "\": input size " + std::to_string(in) +
                              " is not a multiple of the group size " + std::to_string(groupSize));
        const TensorInfo& biases = store.require(prefix + ".biases");
        if (weight.dtype != DType::U32)
            throw NeuralError("tensor \"" + weight.name + "\" has dtype " +
                              dtypeName(weight.dtype) + ", expected U32 for packed weights");
        expectShape(weight, {out, static_cast<std::int64_t>(in) * bits / 32});
        expectFloat(*scales);
        expectShape(*scales, {out, in / groupSize});
        if (biases.dtype != scales->dtype)
            throw NeuralError("tensor \"" + biases.name + "\" has dtype " +
                              dtypeName(biases.dtype) + ", expected that of its scales");
        expectShape(biases, {out, in / groupSize});
        layer.kind = Linear::Kind::Quantized;
        layer.q.packed = weight.data;
        layer.q.scales = scales->data;
        layer.q.biases = biases.data;
        layer.q.affineType = scales->dtype;
        layer.q.rows = out;
        layer.q.cols = in;
        layer.q.bits = bits;
        layer.q.groupSize = groupSize;
        // The layout the 512-bit mat-vec kernel streams fastest (every other
        // kernel reads it too, should the model's kernels be switched later).
        if (k.path == kernels::KernelPath::Vector512 && kernels::canInterleave(layer.q)) {
            layer.q.packed = store.rearranged(weight, [&](const std::byte* from, std::byte* to) {
                kernels::QuantView plain = layer.q;
                plain.packed = from;
                kernels::interleaveRows(plain, to);
            });
            layer.q.interleaved = true;
        }
    } else {
        expectFloat(weight);
        expectShape(weight, {out, in});
        if (weight.dtype == DType::F16 || weight.dtype == DType::BF16) {
            layer.kind = Linear::Kind::Half;
            layer.half = {weight.data, weight.dtype, out, in, false};
            // The layout the vector mat-vec kernel streams fastest, as for
            // the packed values above.
            if (k.vector() && kernels::canInterleave(layer.half)) {
                layer.half.data =
                    store.rearranged(weight, [&](const std::byte* from, std::byte* to) {
                        kernels::interleaveRows(kernels::rowLayout(layer.half), from, to);
                    });
                layer.half.interleaved = true;
            }
        } else {
            layer.kind = Linear::Kind::Float;
            layer.dense.resize(static_cast<std::size_t>(out) * in);
            toFloat(weight.dtype, weight.data, layer.dense.data(), layer.dense.size());
        }
    }
    if (withBias)
        layer.bias = loadVector(store, prefix + ".bias", out);
    return layer;
}

std::vector<float> loadFloats(const WeightStore& store, const std::string& name,
                              const std::vector<std::int64_t>& shape) {
    const TensorInfo& t = store.require(name);
    expectFloat(t);
    expectShape(t, shape);
    std::size_t count = 1;
    for (auto n : shape)
        count *= static_cast<std::size_t>(n);
    std::vector<float> v(count);
    toFloat(t.dtype, t.data, v.data(), v.size());
    return v;
}

std::vector<float> loadVector(const WeightStore& store, const std::string& name, int size) {
    return loadFloats(store, name, {size});
}

void linearRow(const kernels::KernelSet& k, const Linear& layer, int index, float* out) {
    const auto row = static_cast<std::size_t>(index) * layer.in;
    switch (layer.kind) {
    case Linear::Kind::Quantized:
        k.dequantizeRows(layer.q, index, index + 1, out);
        return;
    case Linear::Kind::Half:
        kernels::widenHalfRow(k, layer.half, index, out);
        return;
    case Linear::Kind::Float:
        std::memcpy(out, layer.dense.data() + row, sizeof(float) * layer.in);
        return;
    }
}

namespace {

// Rows [r0, r1) of the layer times x, into y[0 .. r1 - r0).
void rowsOf(const kernels::KernelSet& k, const Linear& layer, const float* x, const float* prepared,
            float* y, int r0, int r1) {
    switch (layer.kind) {
    case Linear::Kind::Quantized:
        k.quantMatvec(layer.q, x, prepared, y, r0, r1);
        return;
    case Linear::Kind::Half:
        k.halfMatvec(layer.half, x, y, r0, r1);
        return;
    case Linear::Kind::Float:
        for (int r = r0; r < r1; ++r)
            y[r - r0] = k.dot(layer.dense.data() + static_cast<std::size_t>(r) * layer.in, x,
                              static_cast<std::size_t>(layer.in));
        return;
    }
}

// Rows per chunk of a mat-vec loop: about sixteen chunks per participant, so
// that whatever chunk is still running when the others run out of work is
// short (with four, the pool stood idle for a sixth of the loop over the
// 0.5B shape's head, 77 MB; with sixteen, for a twentieth); at least 32 rows,
// in whole passes of four.
std::size_t rowGrain(std::size_t rows, const ThreadPool& pool) {
    return std::max<std::size_t>(32, rows / (pool.size() * 16) / 4 * 4);
}

// The same in whole multiples of `align` rows.
std::size_t rowGrain(std::size_t rows, std::size_t align, const ThreadPool& pool) {
    return (rowGrain(rows, pool) + align - 1) / align * align;
}

// The input as the layer's mat-vec kernel reads it: quantized layers read a
// prepared copy, the others x itself (an empty buffer).
ScratchPool::Buffer prepareFor(const kernels::KernelSet& k, const Linear& layer, const float* x) {
    switch (layer.kind) {
    case Linear::Kind::Quantized: {
        const StepProfile::Scope step(StepProfile::PrepareInput);
        auto prepared = ScratchPool::shared().acquire(kernels::preparedInputFloats(layer.q));
        k.prepareInput(layer.q, x, prepared.data());
        return prepared;
    }
    case Linear::Kind::Half:
    case Linear::Kind::Float:
        break;
    }
    return {};
}

// Whether b reads the same prepared input as a, which depends only on these:
// layers fed the same vector (q/k/v, gate/up) then share one, since preparing
// it runs on the calling thread while the workers wait.
bool sharesPreparedInput(const Linear& a, const Linear& b) {
    return a.kind == Linear::Kind::Quantized && b.kind == Linear::Kind::Quantized &&
           a.q.cols == b.q.cols && a.q.bits == b.q.bits && a.q.groupSize == b.q.groupSize;
}

// Products over many input rows with the vector kernels. A task takes a run
// of panels of 16 weight rows and, a block of columns at a time, converts
// them to floats once (dequantized or widened on the way) and runs every
// input row against them while they are in its cache. Unlike a library sgemm
// on a converted copy of the weights, nothing is packed twice and no pass of
// its own converts or zeroes anything.
//
// Columns per block: a multiple of every group size; a task's panels of it
// (32 KiB each) stay in its core's L2, six input rows of it in L1.
constexpr int depthBlock = 512;

std::size_t panelCount(const Linear& layer) {
    return (static_cast<std::size_t>(layer.out) + kernels::panelRows - 1) / kernels::panelRows;
}

std::size_t panelGrain(std::size_t panels, const ThreadPool& pool) {
    return std::clamp<std::size_t>(panels / (2 * static_cast<std::size_t>(pool.size())), 1, 4);
}

// Whether products over many rows take the panels rather than the library's
// sgemm.
bool panelProducts(const kernels::KernelSet& k) {
    return k.panels();
}

// Whether the layer's products over many rows take the integer tiles: where
// the kernels have them (the 512-bit ones, with the byte dot product of VNNI,
// when told to take them; see KernelSet.h) and the layout suits them.
bool byteTiles(const kernels::KernelSet& k, const Linear& layer) {
    return k.multiplyBytePanel && layer.kind == Linear::Kind::Quantized &&
           kernels::takesByteTiles(layer.q);
}

// Whether b's integer tiles read the input prepared for a's.
bool sharesByteRows(const kernels::KernelSet& k, const Linear& a, const Linear& b) {
    return byteTiles(k, a) && byteTiles(k, b) && a.q.cols == b.q.cols &&
           a.q.groupSize == b.q.groupSize;
}

// The input rows as the layer's integer tiles read them, prepared across the
// pool (a prompt's rows are many; on the calling thread alone the workers
// would wait for them).
ScratchPool::Buffer prepareByteRows(const kernels::KernelSet& k, const Linear& layer,
                                    const float* x, int rows, ThreadPool& pool) {
    const std::size_t stride = kernels::byteRowsLayout(layer.q).stride;
    auto buffer = ScratchPool::shared().acquire((static_cast<std::size_t>(rows) * stride + 3) / 4);
    auto* out = reinterpret_cast<std::byte*>(buffer.data());
    const auto count = static_cast<std::size_t>(rows);
    pool.parallelFor(count, std::max<std::size_t>(1, count / (4 * pool.size())),
                     [&](std::size_t b, std::size_t e) {
                         k.prepareByteRows(layer.q, x, static_cast<std::size_t>(layer.in),
                                           static_cast<int>(b), static_cast<int>(e), out);
                     });
    return buffer;
}

const std::byte* bytes(const ScratchPool::Buffer& buffer) {
    return reinterpret_cast<const std::byte*>(buffer.data());
}

// Input rows per pass of a task's integer tiles over its panels: what they
// read of the input stays in the core's cache from one panel to the next.
constexpr int byteRowsPerPass = 32;

// Panels [b, e) of the layer times every input row (prepared for the integer
// tiles), as multiplyPanels below. Each panel is packed once, over all
// columns (a panel of the levels as bytes is a quarter of a float one).
void multiplyBytePanels(const kernels::KernelSet& k, const Linear& layer, const std::byte* rows,
                        int count, float* y, std::size_t ldy, std::size_t b, std::size_t e) {
    const std::size_t panelBytes = kernels::bytePanelBytes(layer.q);
    auto buffer = ScratchPool::shared().acquire((panelBytes * (e - b) + 3) / 4);
    auto* panels = reinterpret_cast<std::byte*>(buffer.data());
    const std::size_t first = b * kernels::panelRows;
    for (std::size_t p = 0; p < e - b; ++p)
        k.packBytePanel(layer.q, static_cast<int>(first + p * kernels::panelRows),
                        panels + p * panelBytes);
    const std::size_t stride = kernels::byteRowsLayout(layer.q).stride;
    const auto out = static_cast<std::size_t>(layer.out);
    for (int t = 0; t < count; t += byteRowsPerPass) {
        const int tokens = std::min(byteRowsPerPass, count - t);
        for (std::size_t p = 0; p < e - b; ++p) {
            const std::size_t column = p * kernels::panelRows;
            k.multiplyBytePanel(
                layer.q, rows + static_cast<std::size_t>(t) * stride, tokens,
                panels + p * panelBytes, y + static_cast<std::size_t>(t) * ldy + column, ldy,
                static_cast<int>(std::min<std::size_t>(kernels::panelRows, out - first - column)));
        }
    }
}

// Panels [b, e) of the layer times every input row: y[t][j] is weight row
// 16 * b + j times input row t, rows of y `ldy` floats apart. With
// `byteRows`, the input rows prepared for the integer tiles, those take them.
void multiplyPanels(const kernels::KernelSet& k, const Linear& layer, const float* x, int rows,
                    float* y, std::size_t ldy, std::size_t b, std::size_t e,
                    const std::byte* byteRows = nullptr) {
    if (byteRows) {
        multiplyBytePanels(k, layer, byteRows, rows, y, ldy, b, e);
        return;
    }
    const int in = layer.in;
    const auto out = static_cast<std::size_t>(layer.out);
    const std::size_t first = b * kernels::panelRows;
    auto buffer = ScratchPool::shared().acquire(kernels::panelFloats(depthBlock) * (e - b));
    for (int k0 = 0; k0 < in; k0 += depthBlock) {
        const int depth = std::min(depthBlock, in - k0);
        const std::size_t stride = kernels::panelFloats(depth);
        for (std::size_t p = 0; p < e - b; ++p) {
            float* panel = buffer.data() + p * stride;
            const int r0 = static_cast<int>(first + p * kernels::panelRows);
            switch (layer.kind) {
            case Linear::Kind::Quantized:
                k.packQuantPanel(layer.q, r0, k0, depth, panel);
                break;
            case Linear::Kind::Half:
                k.packHalfPanel(layer.half, r0, k0, depth, panel);
                break;
            case Linear::Kind::Float:
                k.packFloatPanel(layer.dense.data(), layer.out, in, r0, k0, depth, panel);
                break;
            }
        }
        k.multiplyPanels(x + k0, static_cast<std::size_t>(in), rows, buffer.data(), stride,
                         static_cast<int>(e - b), depth, y, ldy, static_cast<int>(out - first),
                         k0 > 0);
    }
}

void addBias(const Linear& layer, float* y, int rows) {
    if (layer.bias.empty())
        return;
    for (int t = 0; t < rows; ++t) {
        float* yt = y + static_cast<std::size_t>(t) * layer.out;
        for (int i = 0; i < layer.out; ++i)
            yt[i] += layer.bias[i];
    }
}

} // namespace

void applyLinearsToRow(const kernels::KernelSet& k, std::span<const Linear* const> layers,
                       const float* x, std::span<float* const> outputs, ThreadPool& pool,
                       const ThreadPool::ReadAhead& next, const RowsDone* done,
                       std::size_t rowAlign) {
    // Per layer: its prepared input (shared with an earlier layer where they
    // match) and where its rows start in the loop over all of them.
    struct Part {
        ScratchPool::Buffer prepared;
        const float* input = nullptr;
        std::size_t start = 0, end = 0;
    };
    std::vector<Part> parts(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Part& p = parts[i];
        for (std::size_t j = 0; j < i && !p.input; ++j)
            if (sharesPreparedInput(*layers[j], *layers[i]))
                p.input = parts[j].input;
        if (!p.input) {
            p.prepared = prepareFor(k, *layers[i], x);
            p.input = p.prepared.data();
        }
        p.start = i == 0 ? 0 : parts[i - 1].end;
        p.end = p.start + static_cast<std::size_t>(layers[i]->out);
    }
    const std::size_t total = parts.empty() ? 0 : parts.back().end;
    const auto rowsOfAll = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = 0; i < layers.size() && b < e; ++i) {
            const Part& p = parts[i];
            if (b >= p.end)
                continue;
            const std::size_t end = std::min(e, p.end);
            const std::size_t r0 = b - p.start, r1 = end - p.start;
            rowsOf(k, *layers[i], x, p.input, outputs[i] + r0, static_cast<int>(r0),
                   static_cast<int>(r1));
            // Here rather than after the loop, where the calling thread pulled
            // every output line from the core that wrote it.
            if (!layers[i]->bias.empty())
                k.axpy(1.0f, layers[i]->bias.data() + r0, outputs[i] + r0, r1 - r0);
            if (done)
                (*done)(i, r0, r1);
            b = end;
        }
    };
    pool.parallelFor(total, rowGrain(total, done ? rowAlign : 1, pool), rowsOfAll, next);
}

namespace {

// Whether a gated loop prepares its output for `feeds` as it goes.
bool preparesInLoop(const kernels::KernelSet& k, const Linear& gate, const Linear* feeds) {
    return feeds && feeds->kind == Linear::Kind::Quantized && feeds->in == gate.out &&
           k.preparesInPieces(feeds->q);
}

// Rows per chunk of a gated loop: whole groups of the input of the layer it
// prepares for.
std::size_t gatedGrain(const kernels::KernelSet& k, const Linear& gate, const Linear* feeds,
                       const ThreadPool& pool) {
    const std::size_t grain = rowGrain(static_cast<std::size_t>(gate.out), pool);
    if (!preparesInLoop(k, gate, feeds))
        return grain;
    const auto group = static_cast<std::size_t>(feeds->q.groupSize);
    return std::max(group, grain / group * group);
}

} // namespace

ScratchPool::Buffer applyGatedRow(const kernels::KernelSet& k, const Linear& gate, const Linear& up,
                                  const float* x, float* act, ThreadPool& pool,
                                  const ThreadPool::ReadAhead& next, const Linear* feeds) {
    // Preparing the next layer's input here, a chunk's groups by the thread
    // that produced them, rather than on the calling thread after the loop:
    // there the workers waited while it pulled every chunk's output from
    // their caches.
    ScratchPool::Buffer preparedNext;
    const bool prepareNext = preparesInLoop(k, gate, feeds);
    if (prepareNext)
        preparedNext = ScratchPool::shared().acquire(kernels::preparedInputFloats(feeds->q));
    const ScratchPool::Buffer preparedGate = prepareFor(k, gate, x);
    ScratchPool::Buffer preparedUp;
    if (!sharesPreparedInput(gate, up))
        preparedUp = prepareFor(k, up, x);
    const float* upInput = sharesPreparedInput(gate, up) ? preparedGate.data() : preparedUp.data();
    const auto rows = static_cast<std::size_t>(gate.out);
    const auto gatedRows = [&](std::size_t b, std::size_t e) {
        constexpr std::size_t block = 64;
        float upRows[block];
        for (std::size_t r0 = b; r0 < e; r0 += block) {
            const std::size_t r1 = std::min(e, r0 + block);
            rowsOf(k, gate, x, preparedGate.data(), act + r0, static_cast<int>(r0),
                   static_cast<int>(r1));
            rowsOf(k, up, x, upInput, upRows, static_cast<int>(r0), static_cast<int>(r1));
            if (!gate.bias.empty())
                k.axpy(1.0f, gate.bias.data() + r0, act + r0, r1 - r0);
            if (!up.bias.empty())
                k.axpy(1.0f, up.bias.data() + r0, upRows, r1 - r0);
            k.siluMultiply(act + r0, upRows, r1 - r0);
        }
        if (prepareNext) {
            const auto group = static_cast<std::size_t>(feeds->q.groupSize);
            k.prepareInputGroups(feeds->q, act, preparedNext.data(), b / group,
                                 (e + group - 1) / group);
        }
    };
    pool.parallelFor(rows, gatedGrain(k, gate, feeds, pool), gatedRows, next);
    if (prepareNext) {
        const StepProfile::Scope step(StepProfile::PrepareInput);
        k.finishPreparedInput(feeds->q, preparedNext.data());
    }
    return preparedNext;
}

ScratchPool::Buffer applyActivatedRow(const kernels::KernelSet& k, const Linear& layer,
                                      const float* x, float* y,
                                      void (*activation)(float*, std::size_t), ThreadPool& pool,
                                      const ThreadPool::ReadAhead& next, const Linear* feeds) {
    // As applyGatedRow: the activation and the next layer's preparation by
    // the thread that produced the rows, not by the calling thread after
    // the loop while the workers wait.
    ScratchPool::Buffer preparedNext;
    const bool prepareNext = preparesInLoop(k, layer, feeds);
    if (prepareNext)
        preparedNext = ScratchPool::shared().acquire(kernels::preparedInputFloats(feeds->q));
    const ScratchPool::Buffer prepared = prepareFor(k, layer, x);
    pool.parallelFor(
        static_cast<std::size_t>(layer.out), gatedGrain(k, layer, feeds, pool),
        [&](std::size_t b, std::size_t e) {
            rowsOf(k, layer, x, prepared.data(), y + b, static_cast<int>(b), static_cast<int>(e));
            if (!layer.bias.empty())
                k.axpy(1.0f, layer.bias.data() + b, y + b, e - b);
            activation(y + b, e - b);
            if (prepareNext) {
                const auto group = static_cast<std::size_t>(feeds->q.groupSize);
                k.prepareInputGroups(feeds->q, y, preparedNext.data(), b / group,
                                     (e + group - 1) / group);
            }
        },
        next);
    if (prepareNext) {
        const StepProfile::Scope step(StepProfile::PrepareInput);
        k.finishPreparedInput(feeds->q, preparedNext.data());
    }
    return preparedNext;
}

namespace {

// Adds the spans of the layer's weights for loop rows [first, first + out).
void addWeightSpans(ThreadPool::ReadAhead& ahead, const Linear& layer, std::size_t first) {
    const std::size_t last = first + static_cast<std::size_t>(layer.out);
    switch (layer.kind) {
    case Linear::Kind::Quantized: {
        const std::size_t affineBytes = layer.q.groupsPerRow() * dtypeSize(layer.q.affineType);
        ahead.add({layer.q.packed, layer.q.rowWords() * 4, first, last});
        ahead.add({layer.q.scales, affineBytes, first, last});
        ahead.add({layer.q.biases, affineBytes, first, last});
        return;
    }
    case Linear::Kind::Half:
        ahead.add({layer.half.data, static_cast<std::size_t>(layer.in) * 2, first, last});
        return;
    case Linear::Kind::Float:
        ahead.add({reinterpret_cast<const std::byte*>(layer.dense.data()),
                   static_cast<std::size_t>(layer.in) * sizeof(float), first, last});
        return;
    }
}

} // namespace

ThreadPool::ReadAhead readAheadOf(std::span<const Linear* const> layers, const ThreadPool& pool,
                                  std::size_t rowAlign) {
    ThreadPool::ReadAhead ahead;
    for (const Linear* layer : layers) {
        addWeightSpans(ahead, *layer, ahead.count);
        ahead.count += static_cast<std::size_t>(layer->out);
    }
    ahead.grain = rowGrain(ahead.count, rowAlign, pool);
    return ahead;
}

ThreadPool::ReadAhead readAheadOfActivated(const kernels::KernelSet& k, const Linear& layer,
                                           const Linear* feeds, const ThreadPool& pool) {
    ThreadPool::ReadAhead ahead;
    addWeightSpans(ahead, layer, 0);
    ahead.count = static_cast<std::size_t>(layer.out);
    ahead.grain = gatedGrain(k, layer, feeds, pool);
    return ahead;
}

ThreadPool::ReadAhead readAheadOfGated(const kernels::KernelSet& k, const Linear& gate,
                                       const Linear& up, const Linear* feeds,
                                       const ThreadPool& pool) {
    ThreadPool::ReadAhead ahead;
    addWeightSpans(ahead, gate, 0);
    addWeightSpans(ahead, up, 0);
    ahead.count = static_cast<std::size_t>(gate.out);
    ahead.grain = gatedGrain(k, gate, feeds, pool);
    return ahead;
}

void applyLinear(const kernels::KernelSet& k, const Linear& layer, const float* x, int rows,
                 float* y, ThreadPool& pool, const ThreadPool::ReadAhead& next,
                 const float* prepared) {
    const int out = layer.out;
    const int in = layer.in;
    if (rows <= matvecRowLimit) {
        const std::size_t grain = rowGrain(static_cast<std::size_t>(out), pool);
        const bool given = prepared && rows == 1;
        for (int t = 0; t < rows; ++t) {
            const float* xt = x + static_cast<std::size_t>(t) * in;
            float* yt = y + static_cast<std::size_t>(t) * out;
            const ScratchPool::Buffer own =
                given ? ScratchPool::Buffer{} : prepareFor(k, layer, xt);
            const float* input = given ? prepared : own.data();
            pool.parallelFor(
                out, grain,
                [&](std::size_t b, std::size_t e) {
                    rowsOf(k, layer, xt, input, yt + b, static_cast<int>(b), static_cast<int>(e));
                    // Where the rows are produced (see applyLinearsToRow).
                    if (!layer.bias.empty())
                        k.axpy(1.0f, layer.bias.data() + b, yt + b, e - b);
                },
                t == rows - 1 ? next : ThreadPool::ReadAhead{});
        }
        return;
    } else if (panelProducts(k)) {
        const ScratchPool::Buffer byteRows =
            byteTiles(k, layer) ? prepareByteRows(k, layer, x, rows, pool) : ScratchPool::Buffer{};
        const std::size_t panels = panelCount(layer);
        pool.parallelFor(panels, panelGrain(panels, pool), [&](std::size_t b, std::size_t e) {
            multiplyPanels(k, layer, x, rows, y + b * kernels::panelRows,
                           static_cast<std::size_t>(out), b, e, bytes(byteRows));
        });
    } else {
        // Each worker takes its own slice of weight rows (widened to floats
        // when they are not floats already) and multiplies it with a
        // single-threaded sgemm, so widening and multiplication overlap across
        // workers and no second set of threads competes with the pool.
        const std::size_t slices = static_cast<std::size_t>(pool.size()) * 2;
        const std::size_t sliceRows = std::clamp<std::size_t>(
            (static_cast<std::size_t>(out) / slices + 15) / 16 * 16, 16,
            std::max<std::size_t>(16, tileFloats / static_cast<std::size_t>(in) / pool.size()));
        pool.parallelFor(out, sliceRows, [&](std::size_t b, std::size_t e) {
            ScratchPool::Buffer tile;
            const float* weights = nullptr;
            switch (layer.kind) {
            case Linear::Kind::Quantized:
                tile = ScratchPool::shared().acquire((e - b) * in);
                k.dequantizeRows(layer.q, static_cast<int>(b), static_cast<int>(e), tile.data());
                weights = tile.data();
                break;
            case Linear::Kind::Half:
                tile = ScratchPool::shared().acquire((e - b) * in);
                for (std::size_t r = b; r < e; ++r)
                    kernels::widenHalfRow(k, layer.half, static_cast<int>(r),
                                          tile.data() + (r - b) * in);
                weights = tile.data();
                break;
            case Linear::Kind::Float:
                weights = layer.dense.data() + b * in;
                break;
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, static_cast<int>(e - b), in,
                        1.0f, x, in, weights, in, 0.0f, y + b, out);
        });
    }
    addBias(layer, y, rows);
}

void applyLinears(const kernels::KernelSet& k, std::span<const Linear* const> layers,
                  const float* x, int rows, std::span<float* const> outputs, ThreadPool& pool,
                  const ThreadPool::ReadAhead& next) {
    if (rows <= matvecRowLimit) {
        std::vector<float*> rowOutputs(outputs.size());
        for (int t = 0; t < rows; ++t) {
            for (std::size_t i = 0; i < layers.size(); ++i)
                rowOutputs[i] = outputs[i] + static_cast<std::size_t>(t) * layers[i]->out;
            applyLinearsToRow(k, layers, x + static_cast<std::size_t>(t) * layers[0]->in,
                              rowOutputs, pool, t == rows - 1 ? next : ThreadPool::ReadAhead{});
        }
        return;
    }
    if (!panelProducts(k)) {
        for (std::size_t i = 0; i < layers.size(); ++i)
            applyLinear(k, *layers[i], x, rows, outputs[i], pool);
        return;
    }
    // Where each layer's panels start in the loop over all of them, and the
    // input rows its integer tiles read (shared with an earlier layer where
    // they match).
    std::vector<std::size_t> starts(layers.size() + 1, 0);
    std::vector<ScratchPool::Buffer> byteRows(layers.size());
    std::vector<const std::byte*> byteInput(layers.size(), nullptr);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        starts[i + 1] = starts[i] + panelCount(*layers[i]);
        if (!byteTiles(k, *layers[i]))
            continue;
        for (std::size_t j = 0; j < i && !byteInput[i]; ++j)
            if (sharesByteRows(k, *layers[j], *layers[i]))
                byteInput[i] = byteInput[j];
        if (!byteInput[i]) {
            byteRows[i] = prepareByteRows(k, *layers[i], x, rows, pool);
            byteInput[i] = bytes(byteRows[i]);
        }
    }
    const std::size_t total = starts.back();
    pool.parallelFor(total, panelGrain(total, pool), [&](std::size_t b, std::size_t e) {
        for (std::size_t i = 0; i < layers.size() && b < e; ++i) {
            if (b >= starts[i + 1])
                continue;
            const std::size_t end = std::min(e, starts[i + 1]);
            multiplyPanels(k, *layers[i], x, rows,
                           outputs[i] + (b - starts[i]) * kernels::panelRows,
                           static_cast<std::size_t>(layers[i]->out), b - starts[i], end - starts[i],
                           byteInput[i]);
            b = end;
        }
    });
    for (std::size_t i = 0; i < layers.size(); ++i)
        addBias(*layers[i], outputs[i], rows);
}

ScratchPool::Buffer applyGated(const kernels::KernelSet& k, const Linear& gate, const Linear& up,
                               const float* x, int rows, float* act, ThreadPool& pool,
                               const ThreadPool::ReadAhead& next, const Linear* feeds) {
    const auto width = static_cast<std::size_t>(gate.out);
    if (rows == 1)
        return applyGatedRow(k, gate, up, x, act, pool, next, feeds);
    if (rows <= matvecRowLimit) {
        for (int t = 0; t < rows; ++t)
            applyGatedRow(k, gate, up, x + static_cast<std::size_t>(t) * gate.in, act + t * width,
                          pool, t == rows - 1 ? next : ThreadPool::ReadAhead{});
        return {};
    }
    if (!panelProducts(k)) {
        auto upRows = ScratchPool::shared().acquire(static_cast<std::size_t>(rows) * width);
        applyLinear(k, gate, x, rows, act, pool);
        applyLinear(k, up, x, rows, upRows.data(), pool);
        pool.parallelFor(rows * width, 4096, [&](std::size_t b, std::size_t e) {
            k.siluMultiply(act + b, upRows.data() + b, e - b);
        });
        return {};
    }
    // Each task takes the same panels of both and applies SiLU to its block
    // while it is in cache: no pass of its own over the two outputs.
    const ScratchPool::Buffer gateRows =
        byteTiles(k, gate) ? prepareByteRows(k, gate, x, rows, pool) : ScratchPool::Buffer{};
    const ScratchPool::Buffer upRows = byteTiles(k, up) && !sharesByteRows(k, gate, up)
                                           ? prepareByteRows(k, up, x, rows, pool)
                                           : ScratchPool::Buffer{};
    const std::byte* upInput = sharesByteRows(k, gate, up) ? bytes(gateRows) : bytes(upRows);
    const std::size_t panels = panelCount(gate);
    pool.parallelFor(panels, panelGrain(panels, pool), [&](std::size_t b, std::size_t e) {
        const std::size_t first = b * kernels::panelRows;
        const std::size_t columns = std::min(width, e * kernels::panelRows) - first;
        auto upBlock = ScratchPool::shared().acquire(static_cast<std::size_t>(rows) * columns);
        multiplyPanels(k, gate, x, rows, act + first, width, b, e, bytes(gateRows));
        multiplyPanels(k, up, x, rows, upBlock.data(), columns, b, e, upInput);
        for (int t = 0; t < rows; ++t) {
            float* g = act + static_cast<std::size_t>(t) * width + first;
            float* u = upBlock.data() + static_cast<std::size_t>(t) * columns;
            if (!gate.bias.empty())
                k.axpy(1.0f, gate.bias.data() + first, g, columns);
            if (!up.bias.empty())
                k.axpy(1.0f, up.bias.data() + first, u, columns);
            k.siluMultiply(g, u, columns);
        }
    });
    return {};
}

} // namespace kr::neural
