#pragma once

#include "KRNeural/KVCache.h"

#include <vector>

namespace kr::neural {

class ThreadPool;

// y[r] = x[r] / rms(x[r]) * weight, for `rows` rows of `size` values.
void rmsNorm(const float* x, const float* weight, int rows, int size, float eps, float* y,
             ThreadPool& pool);
// In place: x[i] = silu(x[i]) * up[i].
void siluMultiply(float* x, const float* up, std::size_t n);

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

// Causal attention of `rows` query rows (positions offset-rows .. offset-1 of
// the cache, already written to it) against the cache. q and out hold
// headCount x headDim values per row.
void attention(const float* q, int rows, int headCount, const LayerCache& cache, float* out,
               ThreadPool& pool);

} // namespace kr::neural
