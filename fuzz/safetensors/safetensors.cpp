// A safetensors file: the 8-byte header length, the JSON header, the data.
// Whatever it holds, parsing ends in a NeuralError or in tensors whose every
// byte lies inside the file.
#include "KRNeural/Safetensors.h"

#include "FuzzSupport.h"
#include "KRNeural/Error.h"

#include <cstring>

using namespace kr::neural;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes: a read past them is the sanitizer's to see.
    std::vector<std::byte> file(size);
    if (size)
        std::memcpy(file.data(), data, size);
    try {
        const auto parsed = SafetensorsFile::fromBytes(file.data(), file.size(), "fuzz");
        std::uint64_t headerSize = 0;
        for (int i = 7; i >= 0; --i)
            headerSize = (headerSize << 8) | data[i];
        kr::fuzz::expectWithinNesting(
            std::string_view(reinterpret_cast<const char*>(data) + 8, headerSize),
            "a header nested too deep was read");
        for (const TensorInfo& t : parsed->tensors()) {
            kr::fuzz::expect(t.data >= file.data() && t.byteSize <= size &&
                                 static_cast<std::size_t>(t.data - file.data()) <=
                                     size - t.byteSize,
                             "a tensor outside the file");
            kr::fuzz::expect(static_cast<std::size_t>(t.elementCount()) * dtypeSize(t.dtype) ==
                                 t.byteSize,
                             "a tensor whose size is not its shape's");
            kr::fuzz::expect(parsed->find(t.name) != nullptr, "a listed tensor not found");
            // Every byte is read, so a wrong range shows.
            unsigned sum = 0;
            for (std::size_t i = 0; i < t.byteSize; ++i)
                sum += static_cast<unsigned>(t.data[i]);
            (void)sum;
        }
    } catch (const NeuralError&) {
    }
    return 0;
}
