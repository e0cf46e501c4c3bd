#include "KRNeural/KVCache.h"

#include "KRNeural/Error.h"

#include <algorithm>
#include <cstring>

namespace kr::neural {

LayerCache::LayerCache(int kvHeads, int headDim, int maxPositions)
    : kvHeads_(kvHeads), headDim_(headDim), maxPositions_(maxPositions) {}

int LayerCache::trim(int n) {
    const int dropped = std::clamp(n, 0, offset_);
    offset_ -= dropped;
    return dropped;
}

void LayerCache::reserveMore(int count) {
    const long needed = static_cast<long>(offset_) + count;
    if (needed > maxPositions_)
        throw NeuralError("the prompt exceeds the model's context length of " +
                          std::to_string(maxPositions_) + " positions");
    if (needed <= capacity_)
        return;
    const int grown = static_cast<int>(std::min<long>(
        maxPositions_, (needed + blockPositions - 1) / blockPositions * blockPositions));
    const std::size_t rowFloats = static_cast<std::size_t>(headDim_);
    std::vector<float> keys(static_cast<std::size_t>(kvHeads_) * grown * rowFloats);
    std::vector<float> values(keys.size());
    for (int h = 0; h < kvHeads_; ++h) {
        const std::size_t n = static_cast<std::size_t>(offset_) * rowFloats;
        if (n == 0)
            continue;
        std::memcpy(keys.data() + h * grown * rowFloats, this->keys(h), n * sizeof(float));
        std::memcpy(values.data() + h * grown * rowFloats, this->values(h), n * sizeof(float));
    }
    keys_ = std::move(keys);
    values_ = std::move(values);
    capacity_ = grown;
}

void LayerCache::append(const float* keys, const float* values, int count, std::size_t rowStride) {
    reserveMore(count);
    const auto rowFloats = static_cast<std::size_t>(headDim_);
    for (int t = 0; t < count; ++t)
        for (int h = 0; h < kvHeads_; ++h) {
            const std::size_t src = static_cast<std::size_t>(t) * rowStride + h * rowFloats;
            const std::size_t dst = static_cast<std::size_t>(offset_ + t) * rowFloats;
            std::memcpy(this->keys(h) + dst, keys + src, sizeof(float) * rowFloats);
            std::memcpy(this->values(h) + dst, values + src, sizeof(float) * rowFloats);
        }
    offset_ += count;
}

int KVCache::trim(int n) {
    int dropped = 0;
    for (auto& l : layers_)
        dropped = l.trim(n);
    return dropped;
}

} // namespace kr::neural
