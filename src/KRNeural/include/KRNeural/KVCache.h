#pragma once

#include <cstddef>
#include <vector>

namespace kr::neural {

// Keys and values of one attention layer for the positions fed so far, stored
// per KV head as [position][headDim] so that attention reads each head's keys
// contiguously. Storage grows in blocks of positions up to the model's context
// length.
class LayerCache {
public:
    static constexpr int blockPositions = 256;

    LayerCache(int kvHeads, int headDim, int maxPositions);

    int offset() const { return offset_; }
    // Drops up to `n` positions from the end; returns how many were dropped.
    int trim(int n);
    // An independent layer holding the same positions.
    LayerCache copy() const { return *this; }

    int capacity() const { return capacity_; }
    int kvHeads() const { return kvHeads_; }
    int headDim() const { return headDim_; }
    int maxPositions() const { return maxPositions_; }
    // Bytes of keys and values one position takes.
    std::size_t bytesPerPosition() const {
        return 2 * static_cast<std::size_t>(kvHeads_) * headDim_ * sizeof(float);
    }

    // Makes room for `count` more positions (throws at the context length).
    void reserveMore(int count);
    // Key/value rows of head `h` starting at position 0.
    float* keys(int h) { return keys_.data() + static_cast<std::size_t>(h) * capacity_ * headDim_; }
    float* values(int h) {
        return values_.data() + static_cast<std::size_t>(h) * capacity_ * headDim_;
    }
    const float* keys(int h) const {
        return keys_.data() + static_cast<std::size_t>(h) * capacity_ * headDim_;
    }
    const float* values(int h) const {
        return values_.data() + static_cast<std::size_t>(h) * capacity_ * headDim_;
    }
    void advance(int count) { offset_ += count; }
    // Appends `count` positions given as the rows of a key and a value
    // projection (each head's `headDim` values in turn, rows `rowStride`
    // floats apart), growing the storage as needed.
    void append(const float* keys, const float* values, int count, std::size_t rowStride);

private:
    int kvHeads_;
    int headDim_;
    int maxPositions_;
    int capacity_ = 0;
    int offset_ = 0;
    std::vector<float> keys_;
    std::vector<float> values_;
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
