#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kr::neural {

enum class DType { F32, F16, BF16, U32, I32 };

std::size_t dtypeSize(DType type);
const char* dtypeName(DType type);

// One tensor inside a mapped file. `data` points into the mapping and is not
// necessarily aligned to the element size: read it with memcpy or unaligned
// vector loads.
struct TensorInfo {
    std::string name;
    DType dtype = DType::F32;
    std::vector<std::int64_t> shape;
    const std::byte* data = nullptr;
    std::size_t byteSize = 0;

    std::int64_t elementCount() const;
};

// A read-only memory mapping of a whole file.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Lets the system drop the pages wholly inside [p, p + n) from this
    // process: they are read again from the file if ever touched.
    void release(const std::byte* p, std::size_t n) const;

private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

// A safetensors file: an 8-byte little-endian header length, a JSON header
// describing every tensor, then the raw data. Everything in the header is
// checked against the file before any tensor is handed out, so a corrupt or
// hostile file ends in a NeuralError, never in a read outside the mapping.
class SafetensorsFile {
public:
    static std::shared_ptr<SafetensorsFile> open(const std::filesystem::path& path);
    // Parses a file already in memory; `bytes` must outlive the result.
    static std::shared_ptr<SafetensorsFile> fromBytes(const std::byte* bytes, std::size_t size,
                                                      const std::string& label);

    const std::vector<TensorInfo>& tensors() const { return tensors_; }
    const TensorInfo* find(const std::string& name) const;
    // Whether `tensor` is one of this file's.
    bool holds(const TensorInfo& tensor) const;
    // See MappedFile::release; nothing for bytes handed in by the caller.
    void release(const TensorInfo& tensor) const;

private:
    SafetensorsFile() = default;
    void parse(const std::byte* bytes, std::size_t size, const std::string& label);

    std::unique_ptr<MappedFile> file_;
    std::vector<TensorInfo> tensors_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

// All weights of a model folder: "model.safetensors", or the shards listed by
// "model.safetensors.index.json".
class WeightStore {
public:
    static WeightStore openFolder(const std::filesystem::path& folder);

    const TensorInfo* find(const std::string& name) const;
    // Throws a NeuralError naming the tensor when it is absent.
    const TensorInfo& require(const std::string& name) const;
    std::size_t tensorCount() const { return byName_.size(); }
    // The tensor's bytes laid out as its kernels read them fastest:
    // `rearrange(from, to)` writes the `tensor.byteSize` bytes at `to`, once
    // per tensor however many layers ask. The store holds the result as long
    // as it lives, and the mapping's own pages of the tensor are released, so
    // the process still holds one copy. Not for concurrent loads from one
    // store.
    const std::byte*
    rearranged(const TensorInfo& tensor,
               const std::function<void(const std::byte* from, std::byte* to)>& rearrange) const;

private:
    // Memory mapped for one rearranged tensor, returned to the system with
    // the store: the allocator's heap would keep what a model leaves behind.
    struct Unmap {
        std::size_t length;
        void operator()(void* p) const;
    };
    struct Rearranged {
        std::unique_ptr<void, Unmap> mapping;
        const std::byte* data = nullptr;
    };
    std::vector<std::shared_ptr<SafetensorsFile>> files_;
    std::map<std::string, const TensorInfo*, std::less<>> byName_;
    mutable std::map<const TensorInfo*, Rearranged> rearranged_;
};

// Converts `count` elements of a F32, F16 or BF16 tensor region to floats.
void toFloat(DType type, const std::byte* src, float* dst, std::size_t count);

} // namespace kr::neural
