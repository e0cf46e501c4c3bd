#pragma once

#include "../kernels/KernelSet.h"
#include "KRNeural/KVCache.h"
#include "KRNeural/ThreadPool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr::neural {

// y[r] = x[r] / rms(x[r]) * weight, for `rows` rows of `size` values.
void rmsNorm(const kernels::KernelSet& k, const float* x, const float* weight, int rows, int size,
             float eps, float* y, ThreadPool& pool);

// Rotation tables for `count` positions from `first`: cos then sin, each
// count x headDim/2.
struct RopeTable {
    int halfDim = 0;
    std::vector<float> cosines;
    std::vector<float> sines;
    RopeTable(int headDim, double theta, int first, int count);
};
// Rotates the two halves of each head of `rows` rows holding `heads` heads.
void applyRope(float* x, int rows, int heads, int headDim, const RopeTable& table);

// Where the keys or the values of an attention are: row j of head h at
// data + h * headStride + j * rowStride, headDim floats; or, with `half` set
// instead of `data`, headDim F16 values at the same offset from it.
struct AttentionSource {
    const float* data;
    std::size_t headStride;
    std::size_t rowStride;
    const std::uint16_t* half = nullptr;
};

// softmax(Q K^T / sqrt(headDim)) V of `rows` query rows (heads x headDim
// floats each, as is `out`) against `length` keys and values of `kvHeads`
// heads (query head h reads KV head h / (heads / kvHeads)), with the vector
// kernels only (where k.attendGroup is set). With causalFirst >= 0 query row r is position
// causalFirst + r and sees the keys up to it; below, every key.
void groupAttention(const kernels::KernelSet& k, const float* q, int rows, int heads,
                    AttentionSource keys, AttentionSource values, int length, int kvHeads,
                    int headDim, int causalFirst, float* out, ThreadPool& pool);

// Causal attention of `rows` query rows (positions offset-rows .. offset-1 of
// the cache, already written to it) against the cache. q and out hold
// headCount x headDim values per row. A decoding step's loop takes `next`,
// what the loop after it reads (see ThreadPool::ReadAhead).
void attention(const kernels::KernelSet& k, const float* q, int rows, int headCount,
               const LayerCache& cache, float* out, ThreadPool& pool,
               const ThreadPool::ReadAhead& next = {});

} // namespace kr::neural
