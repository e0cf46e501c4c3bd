/*
 * Stores the attention keys and values of past positions for each layer, as 32-bit or half floats,
 * with the rows of one head side by side. Room has to be reserved before rows are stored, and the
 * offset moves on only once they are in place; append() does all of this for a run of positions.
 * Trimming just lowers the offset, and later rows overwrite what lay beyond it.
 */
#include "KRNeural/KVCache.h"

#include "KRNeural/Error.h"
#include "kernels/KernelSet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kr::neural {

namespace {

// Each head's first `rows` rows of `from` (heads `oldCapacity` rows apart)
// into `to`, whose heads are `newCapacity` rows apart.
template <class T>
void regrow(std::vector<T>& storage, int heads, int oldCapacity, int newCapacity, int rows,
            std::size_t rowElements) {
    // Heads lie a full capacity apart, so growing moves every head but the first and a plain
    // resize would not do. From 4 to 8 rows, head 1 moves from row 4 to row 8.
    std::vector<T> grown(static_cast<std::size_t>(heads) * newCapacity * rowElements);
    const std::size_t n = static_cast<std::size_t>(rows) * rowElements;
    // On the first growth there are no rows to keep and the old storage is still empty.
    if (n > 0)
        for (int h = 0; h < heads; ++h)
            std::memcpy(grown.data() + h * newCapacity * rowElements,
                        storage.data() + h * oldCapacity * rowElements, n * sizeof(T));
    storage = std::move(grown);
}

} // namespace

// Without a narrowing function from the caller, the one of the chosen kernels is used.
LayerCache::LayerCache(int kvHeads, int headDim, int maxPositions, KVFormat format,
                       NarrowToHalf narrow)
    : kvHeads_(kvHeads), headDim_(headDim), maxPositions_(maxPositions), format_(format),
      narrow_(narrow ? narrow : kernels::chosenKernels().narrowToHalf) {}

int LayerCache::trim(int n) {
    // Holds the count to what is stored: at offset 5, trimming 8 drops 5 and trimming -1 drops
    // nothing.
    const int dropped = std::clamp(n, 0, offset_);
    offset_ -= dropped;
    return dropped;
}

void LayerCache::reserveMore(int count) {
    // Added as long, so that a large count cannot overflow int before the check.
    const long needed = static_cast<long>(offset_) + count;
    if (needed > maxPositions_)
        throw NeuralError("the prompt exceeds the model's context length of " +
                          std::to_string(maxPositions_) + " positions");
    if (needed <= capacity_)
        return;
    // Growing by whole blocks avoids copying the storage for every token. If a block were 256
    // positions, needing 300 would give 512, unless the context length is lower.
    const int grown = static_cast<int>(std::min<long>(
        maxPositions_, (needed + blockPositions - 1) / blockPositions * blockPositions));
    const auto row = static_cast<std::size_t>(headDim_);
    if (format_ == KVFormat::F16) {
        regrow(halfKeys_, kvHeads_, capacity_, grown, offset_, row);
        regrow(halfValues_, kvHeads_, capacity_, grown, offset_, row);
    } else {
        regrow(keys_, kvHeads_, capacity_, grown, offset_, row);
        regrow(values_, kvHeads_, capacity_, grown, offset_, row);
    }
    // Updated only after both arrays have moved, since each move needs the old spacing.
    capacity_ = grown;
}

void LayerCache::storeKey(int h, int position, const float* key) {
    // Nothing checks the position here: reserveMore() must already have made room for it.
    const std::size_t at = headStart(h) + static_cast<std::size_t>(position) * headDim_;
    const auto n = static_cast<std::size_t>(headDim_);
    if (format_ == KVFormat::F16)
        narrow_(key, halfKeys_.data() + at, n);
    else
        std::memcpy(keys_.data() + at, key, n * sizeof(float));
}

void LayerCache::storeValue(int h, int position, const float* value) {
    const std::size_t at = headStart(h) + static_cast<std::size_t>(position) * headDim_;
    const auto n = static_cast<std::size_t>(headDim_);
    if (format_ == KVFormat::F16)
        narrow_(value, halfValues_.data() + at, n);
    else
        std::memcpy(values_.data() + at, value, n * sizeof(float));
}

void LayerCache::store(int h, int position, const float* key, const float* value) {
    storeKey(h, position, key);
    storeValue(h, position, value);
}

void LayerCache::append(const float* keys, const float* values, int count, std::size_t rowStride) {
    reserveMore(count);
    const auto rowFloats = static_cast<std::size_t>(headDim_);
    for (int t = 0; t < count; ++t)
        for (int h = 0; h < kvHeads_; ++h) {
            // The source runs position by position and the cache head by head, hence the copy row
            // by row. With 2 heads of 4 floats and a stride of 8, head 1 of position 1 starts at
            // float 12.
            const std::size_t src = static_cast<std::size_t>(t) * rowStride + h * rowFloats;
            store(h, offset_ + t, keys + src, values + src);
        }
    offset_ += count;
}

int KVCache::trim(int n) {
    int dropped = 0;
    // The last layer's count is returned for all, which holds while the layers have equal offsets;
    // without layers it is 0.
    for (auto& l : layers_)
        dropped = l.trim(n);
    return dropped;
}

} // namespace kr::neural
