#pragma once

#include "../kernels/KernelSet.h"
#include "KRNeural/ModelConfig.h"
#include "KRNeural/Safetensors.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kr::neural {

// A linear layer y = W x (+ bias): quantized and 16-bit float weights stay in
// the mapping (decoding streams half the bytes of a float copy, and the process
// holds no second copy); 32-bit ones, and layers built in code, are floats.
// Rows the vector kernels read four at a time are the exception: the store
// holds them interleaved (see kernels::RowLayout) in place of the mapping's
// pages, the packed values the 512-bit kernels multiply as integers and,
// with the vector kernels, 16-bit float rows.
struct Linear {
    // Which of the weight members below holds the matrix.
    enum class Kind {
        Quantized, // q: packed values with per-group scales and biases
        Half,      // half: F16 or BF16, out x in
        Float,     // dense: out x in floats
    };
    Kind kind = Kind::Float;
    int out = 0;
    int in = 0;
    kernels::QuantView q;
    kernels::HalfMatrix half;
    std::vector<float> dense;
    std::vector<float> bias;

    std::size_t weightBytes() const;
};

// Every product below runs on the kernels `k`, the set of the model that
// holds the layer (see kernels::KernelSet); loading reads it to lay out the
// rows its mat-vec kernels stream fastest.
// Loads "<prefix>.weight" (with ".scales" and ".biases" when quantized, and
// ".bias" when `withBias`), checking every shape and dtype against out x in.
Linear loadLinear(const kernels::KernelSet& k, const WeightStore& store, const std::string& prefix,
                  int out, int in, const std::optional<QuantizationConfig>& quantization,
                  bool withBias);
// A float tensor (F32, F16 or BF16 in the file) of exactly `shape`, as floats.
std::vector<float> loadFloats(const WeightStore& store, const std::string& name,
                              const std::vector<std::int64_t>& shape);
// A one-dimensional float vector of `size` elements.
std::vector<float> loadVector(const WeightStore& store, const std::string& name, int size);

// Y (rows x out) = X (rows x in) times the layer. Few rows go through the
// mat-vec kernels; many rows through the vector kernels' panel product, or
// without them a single-threaded sgemm per worker on dequantized slices.
// A loop over a single row takes `next`, what the loop after it reads (see
// ThreadPool::ReadAhead).
// `prepared`, where given, is x prepared for the layer's mat-vec kernel (see
// applyGated).
void applyLinear(const kernels::KernelSet& k, const Linear& layer, const float* x, int rows,
                 float* y, ThreadPool& pool, const ThreadPool::ReadAhead& next = {},
                 const float* prepared = nullptr);
// Rows at or below this count go through the mat-vec kernels.
constexpr int matvecRowLimit = 2;
// Several layers applied to the same input rows (q, k and v) in one parallel
// loop: one synchronisation instead of one per layer, and their rows balance
// across the pool together.
void applyLinears(const kernels::KernelSet& k, std::span<const Linear* const> layers,
                  const float* x, int rows, std::span<float* const> outputs, ThreadPool& pool,
                  const ThreadPool::ReadAhead& next = {});
// act = silu(gate X) * (up X) for `rows` input rows (gate.out per row).
// Given `feeds`, the layer that takes act as its input next, a single row's
// loop also prepares act for that layer's kernel where each group of it is
// produced, and returns it for applyLinear (empty where the kernels cannot).
ScratchPool::Buffer applyGated(const kernels::KernelSet& k, const Linear& gate, const Linear& up,
                               const float* x, int rows, float* act, ThreadPool& pool,
                               const ThreadPool::ReadAhead& next = {},
                               const Linear* feeds = nullptr);

// What a one-row loop over several layers does next with rows [begin, end)
// of layer `layer`'s output (its bias added), on the thread that produced
// them, while they are in its cache.
using RowsDone = std::function<void(std::size_t layer, std::size_t begin, std::size_t end)>;
// Several layers applied to one input row in a single parallel loop: each
// loop is a synchronisation point, and decoding runs hundreds per token.
// With `done`, chunks are whole multiples of `rowAlign` rows (which every
// layer's row count must be), so that `done` sees whole units (heads).
void applyLinearsToRow(const kernels::KernelSet& k, std::span<const Linear* const> layers,
                       const float* x, std::span<float* const> outputs, ThreadPool& pool,
                       const ThreadPool::ReadAhead& next = {}, const RowsDone* done = nullptr,
                       std::size_t rowAlign = 1);
// act = silu(gate x) * (up x) for one input row, in one parallel loop.
ScratchPool::Buffer applyGatedRow(const kernels::KernelSet& k, const Linear& gate, const Linear& up,
                                  const float* x, float* act, ThreadPool& pool,
                                  const ThreadPool::ReadAhead& next = {},
                                  const Linear* feeds = nullptr);
// y = activation(layer x) for one input row, in one parallel loop: each
// chunk applies `activation` in place to its rows, and, given `feeds`,
// prepares them for that layer as applyGated does (returned likewise).
ScratchPool::Buffer applyActivatedRow(const kernels::KernelSet& k, const Linear& layer,
                                      const float* x, float* y,
                                      void (*activation)(float*, std::size_t), ThreadPool& pool,
                                      const ThreadPool::ReadAhead& next = {},
                                      const Linear* feeds = nullptr);
// The same for applyActivatedRow.
ThreadPool::ReadAhead readAheadOfActivated(const kernels::KernelSet& k, const Linear& layer,
                                           const Linear* feeds, const ThreadPool& pool);

// What the one-row loop over these layers reads (applyLinearsToRow, or
// applyLinear over one row of a single layer), as a read-ahead for the loop
// before it.
ThreadPool::ReadAhead readAheadOf(std::span<const Linear* const> layers, const ThreadPool& pool,
                                  std::size_t rowAlign = 1);
// The same for applyGatedRow.
ThreadPool::ReadAhead readAheadOfGated(const kernels::KernelSet& k, const Linear& gate,
                                       const Linear& up, const Linear* feeds,
                                       const ThreadPool& pool);

// Row `index` of the weight matrix as floats (an embedding lookup).
void linearRow(const kernels::KernelSet& k, const Linear& layer, int index, float* out);

} // namespace kr::neural
