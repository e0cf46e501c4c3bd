/*
 * Recycles 64-byte-aligned blocks of floats, so that repeated scratch requests need not each reach
 * the allocator. acquire hands out a Buffer, which owns its block until its destructor or a move
 * assignment passes it to giveBack, and that either keeps the block for reuse or frees it. One
 * mutex guards the free list, the cap and the retained byte count, which covers idle blocks only.
 * A Buffer keeps a plain pointer to its pool, so it must not outlive it.
 */
#include "KRNeural/ScratchPool.h"

#include <algorithm>
#include <new>

namespace kr::neural {

namespace {
constexpr std::align_val_t alignment{64};
}

ScratchPool::Buffer::Buffer(Buffer&& other) noexcept
    : pool_(other.pool_), data_(other.data_), bytes_(other.bytes_) {
    // Otherwise both destructors would give the same block back.
    other.pool_ = nullptr;
    other.data_ = nullptr;
    other.bytes_ = 0;
}

ScratchPool::Buffer& ScratchPool::Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        if (pool_)
            pool_->giveBack(data_, bytes_);
        pool_ = other.pool_;
        data_ = other.data_;
        bytes_ = other.bytes_;
        other.pool_ = nullptr;
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    return *this;
}

ScratchPool::Buffer::~Buffer() {
    if (pool_)
        pool_->giveBack(data_, bytes_);
}

ScratchPool::ScratchPool(std::size_t capBytes) : cap_(capBytes) {}

ScratchPool::~ScratchPool() {
    clear();
}

ScratchPool& ScratchPool::shared() {
    static ScratchPool pool;
    return pool;
}

// For example, 1025 floats need 4100 bytes and are rounded to 8192; zero floats still get 4096.
ScratchPool::Buffer ScratchPool::acquire(std::size_t floats) {
    // Rounded so that buffers of nearby sizes can be reused for each other.
    const std::size_t bytes =
        ((std::max<std::size_t>(floats, 1) * sizeof(float) + 4095) / 4096) * 4096;
    Buffer buffer;
    buffer.pool_ = this;
    {
        std::lock_guard lock(mutex_);
        auto best = free_.end();
        // Best fit: the smallest free block that suffices, however much larger than the request.
        for (auto it = free_.begin(); it != free_.end(); ++it)
            if (it->bytes >= bytes && (best == free_.end() || it->bytes < best->bytes))
                best = it;
        if (best != free_.end()) {
            buffer.data_ = best->data;
            // The block's full size, so that retained_ stays right when it comes back.
            buffer.bytes_ = best->bytes;
            retained_ -= best->bytes;
            free_.erase(best);
            return buffer;
        }
    }
    buffer.data_ = static_cast<float*>(::operator new(bytes, alignment));
    buffer.bytes_ = bytes;
    return buffer;
}

void ScratchPool::giveBack(float* data, std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        if (retained_ + bytes <= cap_) {
            free_.push_back({data, bytes});
            retained_ += bytes;
            return;
        }
    }
    ::operator delete(data, alignment);
}

void ScratchPool::trimTo(std::size_t bytes) {
    std::vector<Block> dropped;
    {
        std::lock_guard lock(mutex_);
        // Largest last, so they go first: trimming 4096, 8192 and 16384 to 12288 drops only the
        // 16384.
        std::sort(free_.begin(), free_.end(),
                  [](const Block& a, const Block& b) { return a.bytes < b.bytes; });
        while (retained_ > bytes && !free_.empty()) {
            dropped.push_back(free_.back());
            retained_ -= free_.back().bytes;
            free_.pop_back();
        }
    }
    for (const auto& b : dropped)
        ::operator delete(b.data, alignment);
}

void ScratchPool::setCap(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        cap_ = bytes;
    }
    // Called after the lock is released, since trimTo takes it itself.
    trimTo(bytes);
}

std::size_t ScratchPool::cap() const {
    std::lock_guard lock(mutex_);
    return cap_;
}

std::size_t ScratchPool::retainedBytes() const {
    std::lock_guard lock(mutex_);
    return retained_;
}

void ScratchPool::clear() {
    trimTo(0);
}

} // namespace kr::neural
