#pragma once

#include "../kernels/KernelSet.h"
#include "../model/Linear.h"

#include <cstddef>

namespace kr::neural {

class ThreadPool;

namespace whisper_ops {

// y[r] = (x[r] - mean) / sqrt(var + eps) * weight + bias, `rows` rows of `size`.
void layerNorm(const float* x, const float* weight, const float* bias, int rows, int size,
               float eps, float* y, ThreadPool& pool);
// In place, the exact (erf) form the speech model was trained with.
void gelu(const kernels::KernelSet& ks, float* x, std::size_t n, ThreadPool& pool);
// A kernel-3, padding-1 convolution over time: in is `channels` x `length`
// (channel-major, as the mel frames come), out is outLength x layer.out
// (time-major), outLength = length / stride. The layer's rows are the
// flattened channel x 3 kernels.
void conv1d3(const kernels::KernelSet& ks, const Linear& layer, const float* in, int channels,
             int length, int stride, float* out, ThreadPool& pool);
// The same for a time-major input (length x channels).
void conv1d3TimeMajor(const kernels::KernelSet& ks, const Linear& layer, const float* in,
                      int channels, int length, int stride, float* out, ThreadPool& pool);
// Unmasked attention of `rows` query rows against `length` keys and values,
// each head's rows `stride` floats apart (heads x headDim per row).
void fullAttention(const kernels::KernelSet& ks, const float* q, const float* k, const float* v,
                   int rows, int length, int heads, int headDim, float* out, ThreadPool& pool);

} // namespace whisper_ops
} // namespace kr::neural
