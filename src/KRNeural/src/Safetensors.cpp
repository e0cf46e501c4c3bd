/*
 * Reads safetensors weights in place and finds tensors by name across one or several files.
 * MappedFile maps a file, SafetensorsFile checks the header and records for each tensor a pointer
 * into the mapped bytes, and WeightStore joins the files of a folder under one name table. Tensor
 * data is not copied on loading; a copy is made only when rearranged lays a tensor out anew, after
 * which the original pages are given back. The pointers handed out are borrowed, so the file or
 * store behind them must outlive their use.
 */
#include "KRNeural/Safetensors.h"

#include "Half.h"
#include "KRCore/JsonNesting.h"
#include "KRNeural/Error.h"
#include "ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr::neural {

namespace {

// Far above any real header (a few hundred KiB for thousands of tensors), low
// enough that a forged length cannot make the parser allocate without bound.
constexpr std::uint64_t maxHeaderBytes = 100u << 20;
// Bounds the shape list of a tensor, whose length comes from the file.
constexpr std::size_t maxDimensions = 8;

// The tensor and label arguments serve only the error message. Any dtype not listed here stops the
// load, so supporting another one also means extending dtypeSize, dtypeName and toFloat.
DType parseDType(const std::string& name, const std::string& tensor, const std::string& label) {
    if (name == "F32")
        return DType::F32;
    if (name == "F16")
        return DType::F16;
    if (name == "BF16")
        return DType::BF16;
    if (name == "U32")
        return DType::U32;
    if (name == "I32")
        return DType::I32;
    throw NeuralError(label + ": tensor \"" + tensor + "\" has unsupported dtype \"" + name + "\"");
}

} // namespace

std::size_t dtypeSize(DType type) {
    switch (type) {
    case DType::F16:
    case DType::BF16:
        return 2;
    case DType::F32:
    case DType::U32:
    case DType::I32:
        return 4;
    }
    // Reached only by a value outside the enumerators, since the switch covers the known ones.
    return 4;
}

const char* dtypeName(DType type) {
    switch (type) {
    case DType::F32:
        return "F32";
    case DType::F16:
        return "F16";
    case DType::BF16:
        return "BF16";
    case DType::U32:
        return "U32";
    case DType::I32:
        return "I32";
    }
    return "?";
}

// An empty shape gives 1, a scalar, and a zero dimension gives 0. The product is not checked here;
// for tensors built by SafetensorsFile::parse it was already bounded by the data size.
std::int64_t TensorInfo::elementCount() const {
    std::int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return n;
}

MappedFile::MappedFile(const std::filesystem::path& path) {
    // Without waiting: a FIFO in a model's place would block a blocking open
    // until something writes to it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw NeuralError("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw NeuralError("not a regular file: " + path.string());
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is left unmapped. A mapping outlives its
    // descriptor, which is why the descriptor can be closed at the end.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            throw NeuralError("cannot map " + path.string() + ": " + std::strerror(errno));
        }
        ::madvise(p, size_, MADV_WILLNEED);
        data_ = static_cast<const std::byte*>(p);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<std::byte*>(data_), size_);
}

// Gives back the memory of the pages lying wholly within the n bytes at p. The address range stays
// mapped and a later read fetches the content from the file again, so pointers into it remain
// valid. Ranges outside the mapping are ignored.
void MappedFile::release(const std::byte* p, std::size_t n) const {
    // Written as a subtraction after n > size_ is ruled out, so that no sum can wrap around.
    if (!data_ || p < data_ || n > size_ || static_cast<std::size_t>(p - data_) > size_ - n)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, because the edge pages may hold bytes of neighbouring
    // tensors. With 4096-byte pages, 10000 bytes from offset 100 give 4096 to 8192: one page is
    // released. A range covering no whole page is left alone.
    const auto first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
    if (end <= first)
        return;
    // Marked as read at random first: that gives the pages a region of their
    // own, which the system's mapping of neighbouring pages on a fault (the
    // scales and biases beside them are still read) then leaves alone.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_RANDOM);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// The tensors point into the mapping, not into the MappedFile object, so moving its owner into the
// result afterwards leaves them valid. If parse throws, the local owner unmaps the file.
std::shared_ptr<SafetensorsFile> SafetensorsFile::open(const std::filesystem::path& path) {
    auto file = std::make_unique<MappedFile>(path);
    std::shared_ptr<SafetensorsFile> result(new SafetensorsFile());
    result->parse(file->data(), file->size(), path.filename().string());
    result->file_ = std::move(file);
    return result;
}

// The bytes are borrowed, not copied: the caller keeps them alive and unchanged while tensors are
// in use. With no file_ set, release does nothing for such a file.
std::shared_ptr<SafetensorsFile>
SafetensorsFile::fromBytes(const std::byte* bytes, std::size_t size, const std::string& label) {
    std::shared_ptr<SafetensorsFile> result(new SafetensorsFile());
    result->parse(bytes, size, label);
    return result;
}

// Goes by address, not by name: true only for an element of this file's own list, false for a copy
// of it.
bool SafetensorsFile::holds(const TensorInfo& tensor) const {
    return !tensors_.empty() && &tensor >= tensors_.data() &&
           &tensor < tensors_.data() + tensors_.size();
}

void SafetensorsFile::release(const TensorInfo& tensor) const {
    if (file_)
        file_->release(tensor.data, tensor.byteSize);
}

// Layout: 8 bytes of header length, the JSON header, then the data section, to which the
// data_offsets are relative. Everything read from the header is checked against the size before a
// pointer is made from it.
void SafetensorsFile::parse(const std::byte* bytes, std::size_t size, const std::string& label) {
    if (size < 8)
        throw NeuralError(label + ": too short for a safetensors header");
    std::uint64_t headerSize = 0;
    // The length is stored little-endian, so the loop starts at the last byte: 10 01 followed by
    // zeros in hex gives 0x0110, or 272.
    for (int i = 7; i >= 0; --i)
        headerSize = (headerSize << 8) | static_cast<std::uint8_t>(bytes[i]);
    // size is at least 8 here, so the subtraction cannot wrap.
    if (headerSize > maxHeaderBytes || headerSize > size - 8)
        throw NeuralError(label + ": header length " + std::to_string(headerSize) +
                          " does not fit the file");
    const char* headerText = reinterpret_cast<const char*>(bytes + 8);
    // Tested on the raw text, before the parser builds a value nested that deep.
    if (json_nesting::nestsDeeperThan(std::string_view(headerText, headerSize)))
        throw NeuralError(label + ": header nests deeper than " +
                          std::to_string(json_nesting::maxDepth) + " levels");
    nlohmann::json header;
    try {
        header = nlohmann::json::parse(headerText, headerText + headerSize);
    } catch (const nlohmann::json::exception& e) {
        throw NeuralError(label + ": header is not valid JSON (" + e.what() + ")");
    }
    if (!header.is_object())
        throw NeuralError(label + ": header is not a JSON object");

    const std::byte* dataStart = bytes + 8 + headerSize;
    const std::size_t dataSize = size - 8 - static_cast<std::size_t>(headerSize);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;

    for (const auto& [name, entry] : header.items()) {
        if (name == "__metadata__") {
            if (!entry.is_object())
                throw NeuralError(label + ": __metadata__ is not an object");
            continue;
        }
        const std::string where = label + ": tensor \"" + name + "\"";
        if (!entry.is_object())
            throw NeuralError(where + " is not described by an object");
        auto dtype = entry.find("dtype");
        auto shape = entry.find("shape");
        auto offsets = entry.find("data_offsets");
        if (dtype == entry.end() || !dtype->is_string())
            throw NeuralError(where + " has no dtype");
        if (shape == entry.end() || !shape->is_array())
            throw NeuralError(where + " has no shape");
        if (offsets == entry.end() || !offsets->is_array() || offsets->size() != 2)
            throw NeuralError(where + " has no data_offsets pair");

        TensorInfo info;
        info.name = name;
        info.dtype = parseDType(dtype->get<std::string>(), name, label);
        if (shape->size() > maxDimensions)
            throw NeuralError(where + " has too many dimensions");
        // The element count is bounded by the file size, so checking each
        // product against the data size also rules out overflow.
        std::uint64_t elements = 1;
        for (const auto& d : *shape) {
            // Refuses negative and fractional numbers as well as other JSON types.
            if (!d.is_number_unsigned())
                throw NeuralError(where + " has an invalid dimension");
            const std::uint64_t dim = d.get<std::uint64_t>();
            // Also keeps the cast to a signed integer in range. It applies even if another
            // dimension is zero.
            if (dim > dataSize)
                throw NeuralError(where + " has a dimension larger than the file");
            info.shape.push_back(static_cast<std::int64_t>(dim));
            // Dividing instead of multiplying avoids the overflow being tested for, and a zero
            // dimension must skip the division. With 24 bytes of data and shape [2, 3], 1 <= 12
            // and then 2 <= 8 pass, giving 6 elements.
            if (dim != 0 && elements > dataSize / dim)
                throw NeuralError(where + " is larger than the file");
            elements *= dim;
        }
        for (const auto& o : *offsets)
            if (!o.is_number_unsigned())
                throw NeuralError(where + " has invalid data_offsets");
        const std::uint64_t begin = (*offsets)[0].get<std::uint64_t>();
        const std::uint64_t end = (*offsets)[1].get<std::uint64_t>();
        if (begin > end || end > dataSize)
            throw NeuralError(where + " has data_offsets outside the file");
        const std::uint64_t expected = elements * dtypeSize(info.dtype);
        // The range must match exactly: 6 elements of F32 need 24 bytes, no more and no fewer.
        // Readers can therefore rely on shape and dtype alone to stay within the data.
        if (end - begin != expected)
            throw NeuralError(where + " has " + std::to_string(end - begin) +
                              " bytes of data for " + std::to_string(expected) +
                              " bytes of shape and dtype");
        info.data = dataStart + begin;
        info.byteSize = static_cast<std::size_t>(expected);
        ranges.emplace_back(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
        // Holds a position, not a pointer, because the vector may move its elements while it still
        // grows.
        index_.emplace(name, tensors_.size());
        tensors_.push_back(std::move(info));
    }
    // Header entries come in name order, not by offset, hence the sort. Once sorted, comparing
    // neighbours is enough: [0, 8) and [8, 24) may touch, while [0, 8) and [4, 12) are refused.
    // Gaps are accepted.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            throw NeuralError(label + ": tensors overlap in the data section");
}

// The result points into this file's list and is null for an unknown name.
const TensorInfo* SafetensorsFile::find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &tensors_[it->second];
}

// A single model.safetensors takes precedence, and the index is then not read at all. Otherwise
// the index's weight_map says which shard holds which tensor. The name table points into the lists
// of the opened files, which files_ keeps alive.
WeightStore WeightStore::openFolder(const std::filesystem::path& folder) {
    WeightStore store;
    const auto single = folder / "model.safetensors";
    const auto indexPath = folder / "model.safetensors.index.json";
    std::error_code ec;
    if (std::filesystem::exists(single, ec)) {
        store.files_.push_back(SafetensorsFile::open(single));
        for (const auto& t : store.files_.front()->tensors())
            store.byName_.emplace(t.name, &t);
        return store;
    }
    if (!std::filesystem::exists(indexPath, ec))
        throw NeuralError("no model.safetensors or model.safetensors.index.json in " +
                          folder.string());
    const std::string indexText = readWholeFile(indexPath);
    if (json_nesting::nestsDeeperThan(indexText))
        throw NeuralError("model.safetensors.index.json nests deeper than " +
                          std::to_string(json_nesting::maxDepth) + " levels");
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(indexText);
    } catch (const nlohmann::json::exception& e) {
        throw NeuralError("model.safetensors.index.json is not valid JSON (" +
                          std::string(e.what()) + ")");
    }
    auto map = index.is_object() ? index.find("weight_map") : index.end();
    if (map == index.end() || !map->is_object())
        throw NeuralError("model.safetensors.index.json has no weight_map object");
    // Keyed by file name so that a shard named by many tensors is opened and parsed once.
    std::map<std::string, std::shared_ptr<SafetensorsFile>> shards;
    for (const auto& [tensor, fileValue] : map->items()) {
        if (!fileValue.is_string())
            throw NeuralError("weight_map entry of tensor \"" + tensor + "\" is not a file name");
        const std::string file = fileValue.get<std::string>();
        // Shards live beside the index; a path leading elsewhere is refused.
        if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
            throw NeuralError("weight_map entry of tensor \"" + tensor +
                              "\" names an invalid file \"" + file + "\"");
        // The first mention of a file creates an empty pointer here, which the next test fills.
        auto& shard = shards[file];
        if (!shard) {
            shard = SafetensorsFile::open(folder / file);
            store.files_.push_back(shard);
        }
        // Looked up at load time, so an index that disagrees with its shard fails here and not at
        // first use. Tensors of a shard that the weight_map leaves out cannot be found through the
        // store.
        const TensorInfo* info = shard->find(tensor);
        if (!info)
            throw NeuralError("tensor \"" + tensor + "\" is not in its shard " + file);
        store.byName_.emplace(tensor, info);
    }
    return store;
}

const TensorInfo* WeightStore::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// For tensors the model cannot do without: throws where find returns null.
const TensorInfo& WeightStore::require(const std::string& name) const {
    const TensorInfo* info = find(name);
    if (!info)
        throw NeuralError("missing tensor \"" + name + "\"");
    return *info;
}

// length is that of the whole mapping, including the slack added for alignment, not the tensor's
// byte size.
void WeightStore::Unmap::operator()(void* p) const {
    ::munmap(p, length);
}

// The copy is made once per tensor and kept by the store, keyed by the address of the TensorInfo.
// Later calls return it without running rearrange, so a tensor must be asked for with the same
// layout each time. The callback has to fill all byteSize bytes itself.
const std::byte* WeightStore::rearranged(
    const TensorInfo& tensor,
    const std::function<void(const std::byte* from, std::byte* to)>& rearrange) const {
    Rearranged& held = rearranged_[&tensor];
    if (held.data)
        return held.data;
    // Large tensors on huge pages where the system grants them: the mat-vec
    // kernels stream them at every token, and with a 4 KiB page each the copy
    // decoded slower than the mapping it replaces. Only whole huge pages of
    // the tensor: one for its last bytes would hold up to 2 MiB for nothing.
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    const bool huge = tensor.byteSize >= hugePage;
    // At least 1 byte, as mmap refuses an empty length. The extra huge page leaves room to move
    // the start to a 2 MiB boundary: a 5 MiB tensor maps 7 MiB, of which the first 4 MiB from that
    // boundary are advised as huge.
    const std::size_t length = std::max<std::size_t>(tensor.byteSize, 1) + (huge ? hugePage : 0);
    void* base =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw NeuralError("out of memory laying out tensor \"" + tensor.name + "\"");
    held.mapping = std::unique_ptr<void, Unmap>(base, Unmap{length});
    auto* bytes = static_cast<std::byte*>(base);
    if (huge) {
        const auto at = reinterpret_cast<std::uintptr_t>(base);
        // Rounds up to the next boundary: a base at 3 MiB moves on by 1 MiB, an aligned one stays.
        bytes += ((at + hugePage - 1) & ~(hugePage - 1)) - at;
        ::madvise(bytes, tensor.byteSize / hugePage * hugePage, MADV_HUGEPAGE);
    }
    rearrange(tensor.data, bytes);
    // Set only after rearrange has returned. If it throws, data stays null and the next call
    // starts over instead of handing out a half-filled copy.
    held.data = bytes;
    // The original pages go only now, since rearrange reads from them. A tensor that belongs to
    // none of the store's files is simply not released.
    for (const auto& file : files_)
        if (file->holds(tensor))
            file->release(tensor);
    return bytes;
}

// count is in elements, not bytes, and dst must have room for that many floats. Integer types
// throw instead of being converted.
void toFloat(DType type, const std::byte* src, float* dst, std::size_t count) {
    switch (type) {
    case DType::F32:
        // A byte copy, so src need not be aligned for float.
        std::memcpy(dst, src, count * sizeof(float));
        return;
    case DType::F16:
        for (std::size_t i = 0; i < count; ++i)
            dst[i] = halfToFloat(loadU16(src + 2 * i));
        return;
    case DType::BF16:
        for (std::size_t i = 0; i < count; ++i)
            dst[i] = bf16ToFloat(loadU16(src + 2 * i));
        return;
    case DType::U32:
    case DType::I32:
        break;
    }
    throw NeuralError(std::string("cannot read ") + dtypeName(type) + " values as floats");
}

} // namespace kr::neural
