#include "Ops.h"

#include "../kernels/Attention.h"
#include "../kernels/Kernels.h"
#include "KRNeural/ScratchPool.h"
#include "KRNeural/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cblas.h>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kr::neural {

namespace {

// Queries up to this count run one by one against the cache; more go through
// sgemm per head.
constexpr int directQueryLimit = 8;

} // namespace

void rmsNorm(const kernels::KernelSet& k, const float* x, const float* weight, int rows, int size,
             float eps, float* y, ThreadPool& pool) {
    auto body = [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e; ++r) {
            const float* xr = x + r * size;
            float* yr = y + r * size;
            const double ms = k.dot(xr, xr, size) / size;
            const float scale = static_cast<float>(1.0 / std::sqrt(ms + eps));
            for (int i = 0; i < size; ++i)
                yr[i] = xr[i] * scale * weight[i];
        }
    };
    if (rows >= 64)
        pool.parallelFor(rows, 16, body);
    else
        body(0, rows);
}

RopeTable::RopeTable(int headDim, double theta, int first, int count) : halfDim(headDim / 2) {
    cosines.resize(static_cast<std::size_t>(count) * halfDim);
    sines.resize(cosines.size());
    for (int i = 0; i < halfDim; ++i) {
        const double inverseFrequency = std::pow(theta, -2.0 * i / headDim);
        for (int p = 0; p < count; ++p) {
            const double angle = static_cast<double>(first + p) * inverseFrequency;
            cosines[static_cast<std::size_t>(p) * halfDim + i] =
                static_cast<float>(std::cos(angle));
            sines[static_cast<std::size_t>(p) * halfDim + i] = static_cast<float>(std::sin(angle));
        }
    }
}

void applyRope(float* x, int rows, int heads, int headDim, const RopeTable& table) {
    const int half = table.halfDim;
    for (int r = 0; r < rows; ++r) {
        const float* c = table.cosines.data() + static_cast<std::size_t>(r) * half;
        const float* s = table.sines.data() + static_cast<std::size_t>(r) * half;
        for (int h = 0; h < heads; ++h) {
            float* v = x + (static_cast<std::size_t>(r) * heads + h) * headDim;
            for (int i = 0; i < half; ++i) {
                const float a = v[i];
                const float b = v[i + half];
                v[i] = a * c[i] - b * s[i];
                v[i + half] = b * c[i] + a * s[i];
            }
        }
    }
}

void groupAttention(const kernels::KernelSet& k, const float* q, int rows, int heads,
                    AttentionSource keys, AttentionSource values, int length, int kvHeads,
                    int headDim, int causalFirst, float* out, ThreadPool& pool) {
    using kernels::AttentionLayout;
    const AttentionLayout layout{rows, length, headDim};
    const int padded = layout.paddedKeys();
    const int groups = layout.groups();
    const int perKvHead = heads / kvHeads;
    const std::size_t stride = static_cast<std::size_t>(heads) * headDim;
    auto& scratch = ScratchPool::shared();
    auto keyBuffer = scratch.acquire(layout.keyFloats() * kvHeads);
    auto valueBuffer = scratch.acquire(layout.valueFloats() * kvHeads);
    auto queryBuffer = scratch.acquire(layout.groupFloats() * groups * heads);
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    // Each head's keys, values and query groups laid out once, reading the
    // inputs row by row: the group kernels then read only contiguous data.
    const int layoutRows = std::max(padded, groups * AttentionLayout::groupRows);
    pool.parallelFor(static_cast<std::size_t>(layoutRows), 64, [&](std::size_t b, std::size_t e) {
        // An F16 source's rows, widened one at a time.
        std::vector<float> widened(keys.half || values.half ? 2 * static_cast<std::size_t>(headDim)
                                                            : 0);
        for (int j = static_cast<int>(b); j < static_cast<int>(e); ++j) {
            for (int h = 0; h < kvHeads; ++h) {
                float* keyTiles = keyBuffer.data() + h * layout.keyFloats();
                float* valuePanels = valueBuffer.data() + h * layout.valueFloats();
                if (j >= length) {
                    // Keys past the end, up to a whole tile, are zero.
                    if (j < padded)
                        for (int d = 0; d < headDim; ++d)
                            keyTiles[layout.keyIndex(j, d)] = 0.0f;
                    continue;
                }
                // A source is either F32 or F16: the other pointer is null,
                // and no offset may be applied to it.
                const float* key =
                    keys.half ? nullptr : keys.data + h * keys.headStride + j * keys.rowStride;
                const float* v = values.half
                                     ? nullptr
                                     : values.data + h * values.headStride + j * values.rowStride;
                if (keys.half) {
                    k.widenHalf(DType::F16,
                                reinterpret_cast<const std::byte*>(keys.half + h * keys.headStride +
                                                                   j * keys.rowStride),
                                widened.data(), static_cast<std::size_t>(headDim));
                    key = widened.data();
                }
                if (values.half) {
                    k.widenHalf(DType::F16,
                                reinterpret_cast<const std::byte*>(
                                    values.half + h * values.headStride + j * values.rowStride),
                                widened.data() + headDim, static_cast<std::size_t>(headDim));
                    v = widened.data() + headDim;
                }
                for (int d = 0; d < headDim; ++d)
                    keyTiles[layout.keyIndex(j, d)] = key[d];
                // A panel's columns of one key are contiguous.
                for (int c0 = 0; c0 < headDim; c0 += AttentionLayout::tileCols) {
                    float* panel = valuePanels + layout.valueIndex(j, c0);
                    const int width = std::min(AttentionLayout::tileCols, headDim - c0);
                    for (int c = 0; c < width; ++c)
                        panel[c] = v[c0 + c];
                }
            }
            // Rows past the end score zero everywhere; nothing reads their output.
            if (j < groups * AttentionLayout::groupRows)
                for (int h = 0; h < heads; ++h) {
                    float* queries = queryBuffer.data() + h * groups * layout.groupFloats();
                    const std::size_t at = j * stride + static_cast<std::size_t>(h) * headDim;
                    for (int d = 0; d < headDim; ++d)
                        queries[layout.queryIndex(j, d)] = j < rows ? q[at + d] * scale : 0.0f;
                }
        }
    });

    // Head-major task order: the threads at work share one head's keys and
    // values in the last-level cache.
    const auto attendGroup = k.attendGroup;
    pool.parallelFor(
        static_cast<std::size_t>(heads) * groups, 1, [&](std::size_t b, std::size_t e) {
            auto work = scratch.acquire(layout.workFloats());
            kernels::AttentionGroup g;
            g.work = work.data();
            g.stride = stride;
            for (std::size_t task = b; task < e; ++task) {
                const int h = static_cast<int>(task / groups);
                const int r0 = static_cast<int>(task % groups) * AttentionLayout::groupRows;
                g.query = queryBuffer.data() + task * layout.groupFloats();
                g.keys = keyBuffer.data() + (h / perKvHead) * layout.keyFloats();
                g.values = valueBuffer.data() + (h / perKvHead) * layout.valueFloats();
                g.rows = std::min(AttentionLayout::groupRows, rows - r0);
                g.visible = causalFirst >= 0 ? causalFirst + r0 + 1 : 0;
                g.out = out + static_cast<std::size_t>(r0) * stride +
                        static_cast<std::size_t>(h) * headDim;
                attendGroup(layout, g);
            }
        });
}

namespace {

// Keys a task scores at a time for every query head of its KV head: a block
// of keys and values (64 KiB each for heads of 64) stays in the core's cache
// while each of those heads reads it, rather than each head reading the
// whole cache from memory once more.
constexpr int decodeKeyBlock = 256;

// Keys per run of a decoding step's attention at least: below this the joins
// cost more than they save.
constexpr int minimumRunKeys = 32;

// Attention of a few query rows against the cache. Each task takes one KV
// head, one query row and a run of keys, and keeps for each query head of
// that KV head the largest score of its run, the sum of the exponentials
// relative to it and their weighted sum of values; the runs are then joined,
// each scaled by exp(its largest - the overall largest). Runs split the cache
// so that every thread has a share even though a model has only a few KV
// heads: reading a layer's keys and values is most of the work, and they come
// from memory (a decoding step streams all the weights between two visits),
// so even a cache of a few hundred positions is split rather than left to
// one thread per KV head.
void decodeAttention(const kernels::KernelSet& k, const float* q, int rows, int headCount,
                     const LayerCache& cache, float* out, ThreadPool& pool,
                     const ThreadPool::ReadAhead& next) {
    const int headDim = cache.headDim();
    const int length = cache.offset();
    const int first = length - rows;
    const int kvHeads = cache.kvHeads();
    const int group = headCount / kvHeads;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    const std::size_t stride = static_cast<std::size_t>(headCount) * headDim;
    const bool half = cache.format() == KVFormat::F16;
    const int wanted = (2 * static_cast<int>(pool.size()) + kvHeads * rows - 1) / (kvHeads * rows);
    const int possible = std::max(1, length / minimumRunKeys);
    // A multiple of 16 keys, so that runs start on whole cache lines.
    const int keysPerRun =
        ((length + std::min(wanted, possible) - 1) / std::min(wanted, possible) + 15) / 16 * 16;
    const int runs = std::max(1, (length + keysPerRun - 1) / keysPerRun);
    // Per task and query head: the largest score, the sum, then headDim values.
    const std::size_t partFloats = 2 + static_cast<std::size_t>(headDim);
    const std::size_t tasks = static_cast<std::size_t>(kvHeads) * rows * runs;
    auto parts = ScratchPool::shared().acquire(tasks * group * partFloats);
    // Every task's scores in one buffer taken here: tasks are short, and
    // taking a buffer each from the shared pool at the same moment made them
    // queue on its lock.
    const auto width = static_cast<std::size_t>(keysPerRun);
    auto allScores = ScratchPool::shared().acquire(tasks * group * width);
    // The runs of a KV head and query row are joined by the task that
    // finishes last among them: on the calling thread after the loop, the
    // join pulled every run's values from the core that made them while the
    // others waited.
    std::vector<std::atomic<int>> finished(static_cast<std::size_t>(kvHeads) * rows);
    const auto join = [&](int g, int t) {
        for (int h = g * group; h < (g + 1) * group; ++h) {
            const auto partOf = [&](int run) {
                const std::size_t task =
                    (static_cast<std::size_t>(g) * rows + t) * runs + static_cast<std::size_t>(run);
                return parts.data() + (task * group + h % group) * partFloats;
            };
            float largest = -INFINITY;
            for (int run = 0; run < runs; ++run)
                largest = std::max(largest, partOf(run)[0]);
            float* o = out + t * stride + static_cast<std::size_t>(h) * headDim;
            std::fill(o, o + headDim, 0.0f);
            float sum = 0.0f;
            for (int run = 0; run < runs; ++run) {
                const float* p = partOf(run);
                if (p[1] == 0.0f)
                    continue;
                const float weight = std::exp(p[0] - largest);
                sum += weight * p[1];
                k.axpy(weight, p + 2, o, static_cast<std::size_t>(headDim));
            }
            const float inverse = 1.0f / sum;
            for (int i = 0; i < headDim; ++i)
                o[i] *= inverse;
        }
    };
    const auto runTasks = [&](std::size_t b, std::size_t e) {
        for (std::size_t task = b; task < e; ++task) {
            float* const scoreRows = allScores.data() + task * group * width;
            const int run = static_cast<int>(task % runs);
            const int t = static_cast<int>(task / runs % rows);
            const int g = static_cast<int>(task / runs / rows);
            const int visible = first + t + 1;
            const int begin = std::min(visible, run * keysPerRun);
            const int end = std::min(visible, begin + keysPerRun);
            const int count = end - begin;
            const std::size_t at = static_cast<std::size_t>(begin) * headDim;
            const auto scoreBlock = [&](const float* query, int k0, int n, float* scores) {
                const std::size_t from = at + static_cast<std::size_t>(k0) * headDim;
                if (half)
                    k.scoreHalfKeys(query, cache.halfKeys(g) + from, n, headDim, scores);
                else
                    k.scoreKeys(query, cache.keys(g) + from, n, headDim, scores);
            };
            const auto weighBlock = [&](const float* weights, int k0, int n, float* sum) {
                const std::size_t from = at + static_cast<std::size_t>(k0) * headDim;
                if (half)
                    k.weightedHalfSum(weights, cache.halfValues(g) + from, n, headDim, sum);
                else
                    k.weightedSum(weights, cache.values(g) + from, n, headDim, sum);
            };
            const auto queryOf = [&](int i) {
                return q + t * stride + static_cast<std::size_t>(g * group + i) * headDim;
            };
            for (int k0 = 0; k0 < count; k0 += decodeKeyBlock) {
                const int n = std::min(decodeKeyBlock, count - k0);
                for (int i = 0; i < group; ++i)
                    scoreBlock(queryOf(i), k0, n, scoreRows + i * width + k0);
            }
            float* part = parts.data() + task * group * partFloats;
            for (int i = 0; i < group; ++i) {
                float* s = scoreRows + i * width;
                float* p = part + i * partFloats;
                float largest = -INFINITY;
                for (int j = 0; j < count; ++j) {
                    s[j] *= scale;
                    largest = std::max(largest, s[j]);
                }
                p[0] = largest;
                p[1] = count > 0 ? 1.0f / k.softmaxUnnormalised(s, count) : 0.0f;
                std::fill(p + 2, p + partFloats, 0.0f);
            }
            for (int k0 = 0; k0 < count; k0 += decodeKeyBlock) {
                const int n = std::min(decodeKeyBlock, count - k0);
                for (int i = 0; i < group; ++i)
                    weighBlock(scoreRows + i * width + k0, k0, n, part + i * partFloats + 2);
            }
            // The last run to finish sees every other run's part (the
            // counter's read-modify-writes carry them to it).
            if (finished[static_cast<std::size_t>(g) * rows + t].fetch_add(
                    1, std::memory_order_acq_rel) == runs - 1)
                join(g, t);
        }
    };
    pool.parallelFor(tasks, 1, runTasks, next);
}

} // namespace

void attention(const kernels::KernelSet& k, const float* q, int rows, int headCount,
               const LayerCache& cache, float* out, ThreadPool& pool,
               const ThreadPool::ReadAhead& next) {
    const int headDim = cache.headDim();
    const int length = cache.offset();
    const int first = length - rows;
    const int group = headCount / cache.kvHeads();
    const float scale = 1.0f / std::sqrt(static_cast<float>(headDim));
    const std::size_t stride = static_cast<std::size_t>(headCount) * headDim;

    if (rows <= directQueryLimit) {
        decodeAttention(k, q, rows, headCount, cache, out, pool, next);
        return;
    }

    if (k.attendGroup) {
        const auto headStride = static_cast<std::size_t>(cache.capacity()) * headDim;
        const auto rowStride = static_cast<std::size_t>(headDim);
        const bool half = cache.format() == KVFormat::F16;
        const AttentionSource keys{half ? nullptr : cache.keys(0), headStride, rowStride,
                                   half ? cache.halfKeys(0) : nullptr};
        const AttentionSource values{half ? nullptr : cache.values(0), headStride, rowStride,
                                     half ? cache.halfValues(0) : nullptr};
        groupAttention(k, q, rows, headCount, keys, values, length, cache.kvHeads(), headDim, first,
                       out, pool);
        return;
    }

    // Without the vector kernels, one head per task, each with its own
    // single-threaded sgemm calls.
    pool.parallelFor(static_cast<std::size_t>(headCount), 1, [&](std::size_t b, std::size_t e) {
        auto scores = ScratchPool::shared().acquire(static_cast<std::size_t>(rows) * (length + 1));
        float* s = scores.data();
        float* inverse = s + static_cast<std::size_t>(rows) * length;
        // An F16 cache's head, widened for the library's sgemm.
        const bool half = cache.format() == KVFormat::F16;
        auto widened = ScratchPool::shared().acquire(
            half ? 2 * static_cast<std::size_t>(length) * headDim : 0);
        int widenedHead = -1;
        for (std::size_t h = b; h < e; ++h) {
            const int kvHead = static_cast<int>(h) / group;
            const float* keys = half ? widened.data() : cache.keys(kvHead);
            const float* values = half ? widened.data() + static_cast<std::size_t>(length) * headDim
                                       : cache.values(kvHead);
            if (half && widenedHead != kvHead) {
                const std::size_t n = static_cast<std::size_t>(length) * headDim;
                k.widenHalf(DType::F16, reinterpret_cast<const std::byte*>(cache.halfKeys(kvHead)),
                            widened.data(), n);
                k.widenHalf(DType::F16,
                            reinterpret_cast<const std::byte*>(cache.halfValues(kvHead)),
                            widened.data() + n, n);
                widenedHead = kvHead;
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, length, headDim, scale,
                        q + h * headDim, static_cast<int>(stride), keys, headDim, 0.0f, s, length);
            for (int t = 0; t < rows; ++t) {
                float* row = s + static_cast<std::size_t>(t) * length;
                const int visible = first + t + 1;
                inverse[t] = k.softmaxUnnormalised(row, visible);
                std::fill(row + visible, row + length, 0.0f);
            }
            float* o = out + h * headDim;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, headDim, length, 1.0f, s,
                        length, values, headDim, 0.0f, o, static_cast<int>(stride));
            for (int t = 0; t < rows; ++t)
                for (int i = 0; i < headDim; ++i)
                    o[t * stride + i] *= inverse[t];
        }
    });
}

} // namespace kr::neural
