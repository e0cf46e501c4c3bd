#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace kr::neural {

// Working buffers for activations, kept between forward passes so that a
// decoding loop does not allocate per token. Buffers handed back beyond the
// cap are freed at once; clear() frees all retained ones (on model unload).
class ScratchPool {
public:
    class Buffer {
    public:
        Buffer() = default;
        Buffer(Buffer&& other) noexcept;
        Buffer& operator=(Buffer&& other) noexcept;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer();

        float* data() const { return data_; }
        std::size_t floats() const { return bytes_ / sizeof(float); }

    private:
        friend class ScratchPool;
        ScratchPool* pool_ = nullptr;
        float* data_ = nullptr;
        std::size_t bytes_ = 0;
    };

    explicit ScratchPool(std::size_t capBytes = 256u << 20);
    ~ScratchPool();
    ScratchPool(const ScratchPool&) = delete;
    ScratchPool& operator=(const ScratchPool&) = delete;

    // The process-wide pool the language model and the speech model share.
    static ScratchPool& shared();

    // A buffer of at least `floats` floats, 64-byte aligned, contents undefined.
    Buffer acquire(std::size_t floats);

    void setCap(std::size_t bytes);
    std::size_t cap() const;
    std::size_t retainedBytes() const;
    void clear();

private:
    void giveBack(float* data, std::size_t bytes);
    void trimTo(std::size_t bytes);

    mutable std::mutex mutex_;
    std::size_t cap_;
    std::size_t retained_ = 0;
    struct Block {
        float* data;
        std::size_t bytes;
    };
    std::vector<Block> free_;
};

} // namespace kr::neural
