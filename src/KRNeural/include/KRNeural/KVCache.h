#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kr::neural {

// How a cache stores its keys and values. F16 (IEEE half precision, widened
// with F16C in the vector kernels, which every machine with AVX2 has) takes
// half the memory and half the reads of an F32 cache at a long context. Its
// 11-bit significand moves the logits of small models by less than 1e-3, but
// deep models whose activations carry a few huge channels magnify its
// rounding, of the keys (multiplied into scores spread over hundreds) and of
// the values alike, until greedy tokens change: the language model keeps F32
// unless asked (docs/neural-runtime.md). BF16 would read the same bytes with
// a 3 bits coarser significand.
enum class KVFormat { F32, F16 };

// Keys and values of one attention layer for the positions fed so far, stored
// per KV head as [position][headDim] so that attention reads each head's keys
// contiguously. Storage grows in blocks of positions up to the model's context
// length.
class LayerCache {
public:
    static constexpr int blockPositions = 256;
    // How an F16 cache rounds what it stores: the narrowing of the model's
    // kernels (null: of the kernels chosen for the process when it is made).
    using NarrowToHalf = void (*)(const float* src, std::uint16_t* dst, std::size_t count);

    LayerCache(int kvHeads, int headDim, int maxPositions, KVFormat format = KVFormat::F32,
               NarrowToHalf narrow = nullptr);

    int offset() const { return offset_; }
    // Drops up to `n` positions from the end; returns how many were dropped.
    int trim(int n);
    // An independent layer holding the same positions.
    LayerCache copy() const { return *this; }

    int capacity() const { return capacity_; }
    int kvHeads() const { return kvHeads_; }
    int headDim() const { return headDim_; }
    int maxPositions() const { return maxPositions_; }
    KVFormat format() const { return format_; }
    // Bytes of keys and values one position takes.
    std::size_t bytesPerPosition() const {
        return 2 * static_cast<std::size_t>(kvHeads_) * headDim_ * elementBytes();
    }

    // Makes room for `count` more positions (throws at the context length).
    void reserveMore(int count);
    // Key/value rows of head `h` starting at position 0, of an F32 cache.
    float* keys(int h) { return keys_.data() + headStart(h); }
    float* values(int h) { return values_.data() + headStart(h); }
    const float* keys(int h) const { return keys_.data() + headStart(h); }
    const float* values(int h) const { return values_.data() + headStart(h); }
    // The same of an F16 cache, as raw 16-bit values.
    const std::uint16_t* halfKeys(int h) const { return halfKeys_.data() + headStart(h); }
    const std::uint16_t* halfValues(int h) const { return halfValues_.data() + headStart(h); }
    // Stores one head's key and value (headDim floats each) at `position`,
    // inside the room reserveMore made; in the cache's format.
    void store(int h, int position, const float* key, const float* value);
    void storeKey(int h, int position, const float* key);
    void storeValue(int h, int position, const float* value);
    void advance(int count) { offset_ += count; }
    // Appends `count` positions given as the rows of a key and a value
    // projection (each head's `headDim` values in turn, rows `rowStride`
    // floats apart), growing the storage as needed.
    void append(const float* keys, const float* values, int count, std::size_t rowStride);

private:
    std::size_t elementBytes() const { return format_ == KVFormat::F16 ? 2 : sizeof(float); }
    std::size_t headStart(int h) const {
        return static_cast<std::size_t>(h) * capacity_ * headDim_;
    }

    int kvHeads_;
    int headDim_;
    int maxPositions_;
    KVFormat format_;
    NarrowToHalf narrow_;
    int capacity_ = 0;
    int offset_ = 0;
    std::vector<float> keys_;
    std::vector<float> values_;
    std::vector<std::uint16_t> halfKeys_;
    std::vector<std::uint16_t> halfValues_;
};

// The per-layer caches of one sequence.
class KVCache {
public:
    KVCache() = default;
    explicit KVCache(std::vector<LayerCache> layers) : layers_(std::move(layers)) {}

    std::vector<LayerCache>& layers() { return layers_; }
    const std::vector<LayerCache>& layers() const { return layers_; }
    LayerCache& layer(std::size_t i) { return layers_.at(i); }

    // Positions held (the same in every layer after a forward pass).
    int offset() const { return layers_.empty() ? 0 : layers_.front().offset(); }
    int trim(int n);
    KVCache copy() const { return *this; }
    // Bytes of keys and values one position takes over all layers.
    std::size_t bytesPerPosition() const {
        std::size_t bytes = 0;
        for (const auto& l : layers_)
            bytes += l.bytesPerPosition();
        return bytes;
    }

private:
    std::vector<LayerCache> layers_;
};

} // namespace kr::neural
