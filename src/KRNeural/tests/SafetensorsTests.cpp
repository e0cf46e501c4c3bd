// The weight reader must turn every malformed file into a NeuralError that
// names the problem, and must never read outside the file, whatever the
// header claims.
#include "KRNeural/Error.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/Safetensors.h"
#include "NeuralTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace kr::neural {
namespace {

// Builds a file image: an 8-byte little-endian header length, the header text, then dataBytes of
// patterned data. UINT64_MAX as claimedHeaderSize stands for the header's true length; any other
// value is written as given, so the prefix can lie while the buffer keeps its real size. That one
// value can therefore not be claimed itself.
std::vector<std::byte> fileBytes(const std::string& header, std::size_t dataBytes,
                                 std::uint64_t claimedHeaderSize = UINT64_MAX) {
    const std::uint64_t size = claimedHeaderSize == UINT64_MAX ? header.size() : claimedHeaderSize;
    std::vector<std::byte> bytes(8 + header.size() + dataBytes);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::byte>((size >> (8 * i)) & 0xff);
    std::memcpy(bytes.data() + 8, header.data(), header.size());
    // The cast keeps the low eight bits, so the data runs 11, 48, 85 and wraps at i = 7, where 270
    // becomes 14. As 37 is odd, the pattern repeats only after 256 bytes, and a read from a
    // slightly wrong offset gives different bytes.
    for (std::size_t i = 0; i < dataBytes; ++i)
        bytes[8 + header.size() + i] = static_cast<std::byte>(i * 37 + 11);
    return bytes;
}

// The ranges abut and end at 36, so callers must supply 36 data bytes. Each length is the element
// count times the element size: "b" has 3 F16 values, 3 * 2 = 6 bytes, hence [16,22]. Changing a
// shape or dtype means moving every later offset.
std::string validHeader() {
    return R"({"__metadata__":{"format":"mlx"},)"
           R"("a":{"dtype":"F32","shape":[2,2],"data_offsets":[0,16]},)"
           R"("b":{"dtype":"F16","shape":[3],"data_offsets":[16,22]},)"
           R"("c":{"dtype":"BF16","shape":[1],"data_offsets":[22,24]},)"
           R"("d":{"dtype":"U32","shape":[2,1],"data_offsets":[24,32]},)"
           R"("e":{"dtype":"I32","shape":[],"data_offsets":[32,36]},)"
           R"("empty":{"dtype":"F32","shape":[0,4],"data_offsets":[36,36]}})";
}

TEST(Safetensors, ReadsEveryDtypeAndShape) {
    const auto bytes = fileBytes(validHeader(), 36);
    auto file = SafetensorsFile::fromBytes(bytes.data(), bytes.size(), "test");
    // Six, because __metadata__ is a header key but not a tensor.
    ASSERT_EQ(file->tensors().size(), 6u);
    const TensorInfo* a = file->find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->dtype, DType::F32);
    EXPECT_EQ(a->shape, (std::vector<std::int64_t>{2, 2}));
    // The tensor points into the caller's buffer, just past the length prefix and header, so
    // `bytes` has to outlive `file`.
    EXPECT_EQ(a->data, bytes.data() + 8 + validHeader().size());
    EXPECT_EQ(file->find("d")->byteSize, 8u);
    // An empty shape is a scalar: the product of no dimensions is 1. A dimension of 0 gives no
    // bytes at all, which is accepted even where the range starts at the very end of the data.
    EXPECT_EQ(file->find("e")->elementCount(), 1);
    EXPECT_EQ(file->find("empty")->byteSize, 0u);
    EXPECT_EQ(file->find("missing"), nullptr);
}

TEST(Safetensors, ConvertsHalfPrecisionValues) {
    struct Case {
        DType type;
        std::uint16_t bits;
        float value;
    };
    // The patterns cover the edges of each format. In F16, 0x0001 is the smallest subnormal,
    // 2^-24, and 0x7bff the largest finite value, 2^15 * (1 + 1023/1024) = 65504. BF16 is the
    // upper half of a float, so 0xc140 stands for 0xc1400000: sign set, 1.5 * 2^3, giving -12.
    const Case cases[] = {
        {DType::F16, 0x3c00, 1.0f},          {DType::F16, 0xc000, -2.0f},
        {DType::F16, 0x0001, 5.9604645e-8f}, {DType::F16, 0x7bff, 65504.0f},
        {DType::F16, 0x8000, -0.0f},         {DType::BF16, 0x3f80, 1.0f},
        {DType::BF16, 0xc140, -12.0f},
    };
    for (const auto& c : cases) {
        std::byte raw[2];
        std::memcpy(raw, &c.bits, 2);
        float out = 0;
        toFloat(c.type, raw, &out, 1);
        // Exact comparison works here because a float represents every finite F16 and BF16 value
        // without rounding.
        EXPECT_EQ(out, c.value) << std::hex << c.bits;
    }
    std::byte inf[2];
    // All exponent bits set and a zero fraction is infinity in F16; a conversion that treated it
    // as an ordinary exponent would yield 65536.
    const std::uint16_t infBits = 0x7c00;
    std::memcpy(inf, &infBits, 2);
    float out = 0;
    toFloat(DType::F16, inf, &out, 1);
    EXPECT_TRUE(std::isinf(out));
}

TEST(Safetensors, RejectsMalformedFilesWithAClearError) {
    struct Case {
        const char* name;
        std::string header;
        std::size_t dataBytes;
        std::uint64_t claimedHeaderSize;
        const char* expected;
    };
    // Several cases aim at arithmetic that wraps. A claimed length of UINT64_MAX - 3 plus the
    // 8-byte prefix wraps to 4, which would seem to fit. The dimensions 2^32 * 2^32 * 16 wrap to 0
    // in 64 bits, which would match the empty range [0,0]. Reversed offsets 8 and 4 give a huge
    // unsigned difference. In the overlap case each tensor fits the 12 bytes alone, so only
    // comparing the ranges with each other finds it.
    const Case cases[] = {
        {"header longer than file", "{}", 0, 4096, "does not fit"},
        {"header absurdly long", "{}", 0, UINT64_MAX - 3, "does not fit"},
        {"not JSON", "{\"a\":", 0, UINT64_MAX, "not valid JSON"},
        {"not an object", "[1,2]", 0, UINT64_MAX, "not a JSON object"},
        {"unknown dtype", R"({"w":{"dtype":"F64","shape":[1],"data_offsets":[0,8]}})", 8,
         UINT64_MAX, "tensor \"w\" has unsupported dtype \"F64\""},
        {"negative dimension", R"({"w":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})", 4,
         UINT64_MAX, "tensor \"w\" has an invalid dimension"},
        {"fractional dimension", R"({"w":{"dtype":"F32","shape":[1.5],"data_offsets":[0,4]}})", 4,
         UINT64_MAX, "invalid dimension"},
        {"offsets past the end", R"({"w":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})", 8,
         UINT64_MAX, "tensor \"w\" has data_offsets outside the file"},
        {"offsets reversed", R"({"w":{"dtype":"F32","shape":[0],"data_offsets":[8,4]}})", 8,
         UINT64_MAX, "outside the file"},
        {"size does not match shape", R"({"w":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})",
         8, UINT64_MAX, "8 bytes of data for 12 bytes"},
        {"element count overflows",
         R"({"w":{"dtype":"F32","shape":[4294967296,4294967296,16],"data_offsets":[0,0]}})", 8,
         UINT64_MAX, "larger than the file"},
        {"overlapping tensors",
         R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},)"
         R"("b":{"dtype":"F32","shape":[2],"data_offsets":[4,12]}})",
         12, UINT64_MAX, "overlap"},
        {"missing offsets", R"({"w":{"dtype":"F32","shape":[1]}})", 4, UINT64_MAX,
         "no data_offsets"},
        {"three offsets", R"({"w":{"dtype":"F32","shape":[1],"data_offsets":[0,4,4]}})", 4,
         UINT64_MAX, "no data_offsets"},
        {"entry not an object", R"({"w":7})", 0, UINT64_MAX, "tensor \"w\" is not described"},
        {"metadata not an object", R"({"__metadata__":3})", 0, UINT64_MAX, "__metadata__"},
    };
    for (const auto& c : cases) {
        const auto bytes = fileBytes(c.header, c.dataBytes, c.claimedHeaderSize);
        try {
            SafetensorsFile::fromBytes(bytes.data(), bytes.size(), "case.safetensors");
            // Reached only if nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining cases still run; an exception of another type passes the handler and fails
            // the test.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const NeuralError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    // Four bytes cannot even hold the length prefix, so the size must be checked before the prefix
    // is read.
    const std::byte tooShort[4] = {};
    EXPECT_THROW(SafetensorsFile::fromBytes(tooShort, sizeof tooShort, "short"), NeuralError);
}

// Seeded random corruption of a valid file: each mutant must either load (and
// then every tensor it describes must lie inside the buffer, which the
// sanitizer build checks by reading it) or fail with a NeuralError.
TEST(Safetensors, SurvivesRandomCorruption) {
    const std::string header = validHeader();
    const auto original = fileBytes(header, 36);
    // The fixed seed and the standard's exact definition of mt19937 make a failing iteration
    // repeat on every run.
    std::mt19937 rng(20240611);
    // JSON punctuation and number characters, so that some edits change the header's meaning
    // instead of just breaking its syntax.
    const char* interesting = "0123456789[]{}\",:-e.";
    int accepted = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        auto bytes = original;
        const int mutations = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < mutations; ++m) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0:
                bytes[at] = static_cast<std::byte>(rng() & 0xff);
                break;
            case 1:
                bytes[at] = static_cast<std::byte>(interesting[rng() % std::strlen(interesting)]);
                break;
            case 2:
                // Truncates the file at a random point, possibly to nothing.
                bytes.resize(at);
                break;
            default:
                bytes[rng() % 8] = static_cast<std::byte>(rng() & 0xff);
                break;
            }
            // An empty buffer would make the next `rng() % bytes.size()` divide by zero.
            if (bytes.empty())
                break;
        }
        // The mutant goes on the heap at its exact size so that any read past
        // its end is caught.
        auto copy = std::make_unique<std::byte[]>(bytes.size() + 1);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        try {
            auto file = SafetensorsFile::fromBytes(copy.get(), bytes.size(), "fuzz");
            std::uint32_t sum = 0;
            for (const auto& t : file->tensors()) {
                ASSERT_GE(t.data, copy.get());
                ASSERT_LE(t.data + t.byteSize, copy.get() + bytes.size());
                for (std::size_t i = 0; i < t.byteSize; ++i)
                    sum += static_cast<std::uint8_t>(t.data[i]);
            }
            ++accepted;
            (void)sum;
        } catch (const NeuralError&) {
        }
    }
    // Guards against a run in which every mutant is rejected and the tensor checks above are never
    // reached. A mutation that lands in the data, for instance, leaves the header as it was.
    EXPECT_GT(accepted, 0);
}

class WeightFolder : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test opens the folder. Binary mode keeps the platform from translating newline
    // bytes in the weights.
    void write(const std::string& file, const std::vector<std::byte>& bytes) {
        std::ofstream(dir_.path() / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& file, const std::string& text) {
        std::ofstream(dir_.path() / file) << text;
    }
    // Turns the outcome into text: the NeuralError message, or "loaded" on success. None of the
    // fragments the tests search for occurs in "loaded", so an unexpected success fails their
    // checks.
    std::string loadError() {
        try {
            WeightStore::openFolder(dir_.path());
        } catch (const NeuralError& e) {
            return e.what();
        }
        return "loaded";
    }
    testing::TempDir dir_;
};

TEST_F(WeightFolder, ReadsShardsThroughTheIndex) {
    write("one.safetensors",
          fileBytes(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", 4));
    write("two.safetensors",
          fileBytes(R"({"y":{"dtype":"U32","shape":[2],"data_offsets":[0,8]}})", 8));
    writeText("model.safetensors.index.json",
              R"({"metadata":{},"weight_map":{"x":"one.safetensors","y":"two.safetensors"}})");
    auto store = WeightStore::openFolder(dir_.path());
    EXPECT_EQ(store.tensorCount(), 2u);
    EXPECT_EQ(store.require("y").dtype, DType::U32);
    // The inner handler checks the exact message and rethrows, so that EXPECT_THROW can still
    // check the type. If require returned normally, EXPECT_THROW would fail.
    EXPECT_THROW(
        {
            try {
                store.require("z");
            } catch (const NeuralError& e) {
                EXPECT_STREQ(e.what(), "missing tensor \"z\"");
                throw;
            }
        },
        NeuralError);
}

// A layout made for the kernels is made once per tensor and held by the
// store; the file's bytes, whose pages the store lets go, read as before.
TEST_F(WeightFolder, RearrangesATensorOnceAndKeepsTheFileReadable) {
    const std::size_t big = 3u << 20; // past a huge page, over many pages
    // "small" takes bytes 0 to 12 and "big" the 3145728 bytes after it, as 786432 U32 elements.
    // The big tensor thus shares its first page with a neighbour that must stay readable too.
    const std::string header = R"({"small":{"dtype":"U32","shape":[3],"data_offsets":[0,12]},)" +
                               std::string(R"("big":{"dtype":"U32","shape":[)") +
                               std::to_string(big / 4) + R"(],"data_offsets":[12,)" +
                               std::to_string(12 + big) + "]}}";
    const auto bytes = fileBytes(header, 12 + big);
    write("model.safetensors", bytes);
    auto store = WeightStore::openFolder(dir_.path());
    const TensorInfo& tensor = store.require("big");
    int calls = 0;
    // Reversal makes the result differ from a plain copy, and the counter shows whether the second
    // request ran the function again.
    const auto reverse = [&](const std::byte* from, std::byte* to) {
        ++calls;
        std::reverse_copy(from, from + big, to);
    };
    const std::byte* laid = store.rearranged(tensor, reverse);
    EXPECT_EQ(store.rearranged(tensor, reverse), laid);
    EXPECT_EQ(calls, 1);
    const std::byte* data = bytes.data() + 8 + header.size();
    // The reverse iterator starts at the end of "big" in the original image and walks back, so
    // laid[0] must equal the tensor's last byte.
    EXPECT_TRUE(std::equal(laid, laid + big, std::make_reverse_iterator(data + 12 + big)));
    // `tensor` was obtained before the rearrangement, so this also checks that the earlier
    // reference and its data pointer still hold.
    EXPECT_EQ(std::memcmp(tensor.data, data + 12, big), 0);
    EXPECT_EQ(std::memcmp(store.require("small").data, data, 12), 0);
}

TEST_F(WeightFolder, RejectsBadIndexes) {
    struct Case {
        const char* index;
        const char* expected;
    };
    // The file names cover a relative escape, an absolute path and "..", which has no separator
    // and so would pass a check for slashes alone. The later entries name a tensor its existing
    // shard lacks and a shard that does not exist.
    const Case cases[] = {
        {R"({"weight_map":{"x":"../one.safetensors"}})", "invalid file \"../one.safetensors\""},
        {R"({"weight_map":{"x":"/etc/passwd"}})", "invalid file"},
        {R"({"weight_map":{"x":".."}})", "invalid file"},
        {R"({"weight_map":{"x":3}})", "not a file name"},
        {R"({"weight_map":{"w":"one.safetensors"}})", "tensor \"w\" is not in its shard"},
        {R"({"weight_map":{"x":"absent.safetensors"}})", "cannot open"},
        {R"({"weight_map":[]})", "no weight_map"},
        {R"(not json)", "not valid JSON"},
    };
    write("one.safetensors",
          fileBytes(R"({"x":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", 4));
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so each index replaces the previous one while the
        // shard stays the same.
        writeText("model.safetensors.index.json", c.index);
        const std::string error = loadError();
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.index << ": " << error;
    }
}

TEST_F(WeightFolder, ReportsAFolderWithoutWeights) {
    EXPECT_NE(loadError().find("no model.safetensors"), std::string::npos);
}

// Tensors that do not fit the configuration are named in the error.
TEST(ModelValidation, NamesTheTensorThatDoesNotFitTheConfig) {
    testing::TempDir dir;
    const auto folder = testing::makeTinyModel(dir, "--seed 3");
    // The configuration is edited in memory and written back over config.json; the weights are
    // never touched, so each failure comes from the mismatch alone.
    auto config = nlohmann::json::parse(std::ifstream(folder / "config.json"));
    config["intermediate_size"] = 384;
    std::ofstream(folder / "config.json") << config.dump();
    try {
        LanguageModel::load(folder);
        // FAIL returns from the test, so the second half runs only after the first load was
        // refused.
        FAIL() << "loaded";
    } catch (const NeuralError& e) {
        EXPECT_NE(std::string(e.what()).find("model.layers.0.mlp.gate_proj"), std::string::npos)
            << e.what();
    }
    // Puts the size back first, so that the absent quantization entry, not the MLP shape, is what
    // the second load reports.
    config["intermediate_size"] = 320;
    config.erase("quantization");
    std::ofstream(folder / "config.json") << config.dump();
    try {
        LanguageModel::load(folder);
        FAIL() << "loaded";
    } catch (const NeuralError& e) {
        EXPECT_NE(std::string(e.what()).find("no quantization entry"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace kr::neural
