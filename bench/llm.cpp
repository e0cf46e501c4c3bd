// Prints the memory read bandwidth of the machine (the best of readings taken
// at the start and next to each decode), then for random-weight
// 4-bit models shaped like the 0.5B and 1.5B Qwen2.5 models: decode speed
// on the best kernels and on the 256-bit ones (`_avx2`, measured in the same
// run), prefill speed (also on two threads and with the 256-bit kernels
// only, each beside the path the panel kernels replaced and the integer
// tiles, measured in the same run), how close they come to the
// memory and sgemm bounds, load time and peak resident memory; and the
// precision figures: on models made from random float weights (the 0.5B
// shape, with two outlier channels as real checkpoints have, and with those
// and 36 layers), how far the vector kernels' logits (best and 256-bit)
// stray from the portable float kernels' on the same 4-bit weights, against
// how far the unquantized weights' logits lie from them, and how far two
// float runs that differ only in their order of additions stray from each
// other: with attention scores spread as without the outliers, and
// (`_steep`) as far as the outliers drive them in a random model. Beside
// each decode speed, the calling thread's time per token by step
// (`decode_profile_<step>_us_...`: its share of the matrix products,
// preparing their inputs, attention, norms and element-wise steps, waiting
// for the pool's other threads) and the pool's loops per token.
// `--decode-only` prints the decode figures alone.
#include "Half.h"
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/StepProfile.h"
#include "KRNeural/ThreadPool.h"
#include "LlmParts.h"
#include "SgemmRate.h"
#include "kernels/KernelSet.h"
#include "kernels/Kernels.h"

#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kr::neural;
using namespace kr::bench;

namespace {

struct Shape {
    const char* name;
    int hidden, intermediate, layers, heads, kvHeads, vocab;
};

constexpr int groupSize = 64;
constexpr int bits = 4;

std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Two hidden channels whose norm weights are `outlierScale` instead of one:
// real checkpoints have a few activation channels tens to hundreds of times
// larger than the rest.
constexpr int outlierChannels[] = {101, 602};

// How a model with outlier channels shapes its attention. Outlier channels
// make every query and key of a random model several times longer, so its
// attention scores spread over twenty times as far as without them and the
// softmax turns nearly one-hot. At such spreads a near tie between two keys
// at some step lets rounding alone move the logits by a few 1e-3: two float
// runs that differ only in their order of additions differ that much. A
// distance the float kernels alone exceed says nothing about the vector
// kernels, and the spread comes from random weights passing the outliers into
// every query and key at full weight. `KeepSpread` shrinks the query and key
// projections until their outputs keep the length they have without
// outliers. The inputs of every product keep their outlier channels either
// way, and those are what the vector kernels' precision is tested on.
enum class Attention { KeepSpread, Steep };

// Where a model's weights come from. `RandomPacked`: random packed words with
// one scale and bias for every group, the fastest to write, for the speed
// figures. `FromFloats`: random float weights (normal, a spread of about
// 1/sqrt(inputs) as the packed ones have), quantized to the 4-bit layout as a
// converter does (per group of 64 the smallest value as bias and the range
// over 15 as scale, both F16), with a second folder beside the model that
// holds the same weights unquantized (F16): the precision figures measure
// what the 4-bit format itself moves the logits by against that.
enum class Weights { RandomPacked, FromFloats };

// One tensor of a safetensors file being written.
struct Entry {
    std::string name;
    std::string dtype;
    std::vector<std::int64_t> shape;
    std::size_t bytes;
};

// A new safetensors file of `entries`, mapped for writing; the file is
// complete once the object is gone.
class TensorFile {
public:
    TensorFile(const fs::path& file, const std::vector<Entry>& entries) {
        nlohmann::json header = nlohmann::json::object();
        std::size_t offset = 0;
        for (const auto& t : entries) {
            header[t.name] = {{"dtype", t.dtype},
                              {"shape", t.shape},
                              {"data_offsets", {offset, offset + t.bytes}}};
            offsets_.push_back(offset);
            offset += t.bytes;
        }
        std::string text = header.dump();
        text.append((8 - text.size() % 8) % 8, ' ');
        dataStart_ = 8 + text.size();
        total_ = dataStart_ + offset;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(total_)) != 0) {
            std::perror(file.c_str());
            std::exit(1);
        }
        base_ = static_cast<std::uint8_t*>(
            ::mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        ::close(fd);
        if (base_ == MAP_FAILED) {
            std::perror(file.c_str());
            std::exit(1);
        }
        const std::uint64_t headerSize = text.size();
        std::memcpy(base_, &headerSize, 8);
        std::memcpy(base_ + 8, text.data(), text.size());
    }
    ~TensorFile() { ::munmap(base_, total_); }
    TensorFile(const TensorFile&) = delete;
    TensorFile& operator=(const TensorFile&) = delete;

    std::uint8_t* data(std::size_t index) { return base_ + dataStart_ + offsets_[index]; }

private:
    std::vector<std::size_t> offsets_;
    std::size_t dataStart_ = 0, total_ = 0;
    std::uint8_t* base_ = nullptr;
};

void fillHalves(std::uint8_t* dst, std::size_t count, float value) {
    const std::uint16_t h = floatToHalf(value);
    for (std::size_t j = 0; j < count; ++j)
        std::memcpy(dst + 2 * j, &h, 2);
}

// Row `row` of a weight matrix from floats: normal values of spread `sigma`,
// drawn from a generator of their own so that any row can be made on any
// thread.
void normalRow(std::uint64_t seed, float sigma, float* out, int count) {
    std::uint64_t state = seed;
    constexpr double unit = 1.0 / 9007199254740992.0; // 2^-53
    for (int j = 0; j < count; j += 2) {
        const double u1 = (static_cast<double>(splitmix(state) >> 11) + 1.0) * unit;
        const double u2 = static_cast<double>(splitmix(state) >> 11) * unit;
        const double radius = std::sqrt(-2.0 * std::log(u1)) * sigma;
        out[j] = static_cast<float>(radius * std::cos(2.0 * M_PI * u2));
        if (j + 1 < count)
            out[j + 1] = static_cast<float>(radius * std::sin(2.0 * M_PI * u2));
    }
}

// One row quantized as the tiny models' generator does it: per group, bias
// the smallest value and scale the range over 15, both rounded to F16 first,
// then each value's level for what those hold.
void quantizeRow(const float* w, int count, std::uint8_t* packed, std::uint8_t* scales,
                 std::uint8_t* biases) {
    for (int g = 0; g < count / groupSize; ++g) {
        const float* v = w + g * groupSize;
        const auto [low, high] = std::minmax_element(v, v + groupSize);
        const std::uint16_t scaleHalf = floatToHalf(std::max((*high - *low) / 15.0f, 1e-6f));
        const std::uint16_t biasHalf = floatToHalf(*low);
        std::memcpy(scales + 2 * g, &scaleHalf, 2);
        std::memcpy(biases + 2 * g, &biasHalf, 2);
        const float scale = halfToFloat(scaleHalf), bias = halfToFloat(biasHalf);
        for (int j = 0; j < groupSize; j += 2) {
            const auto level = [&](float x) {
                return static_cast<unsigned>(
                    std::clamp(std::rint((x - bias) / scale), 0.0f, 15.0f));
            };
            packed[(g * groupSize + j) / 2] =
                static_cast<std::uint8_t>(level(v[j]) | (level(v[j + 1]) << 4));
        }
    }
}

void writeConfig(const fs::path& folder, const Shape& s, bool quantized) {
    nlohmann::json config = {{"model_type", "qwen2"},
                             {"hidden_size", s.hidden},
                             {"intermediate_size", s.intermediate},
                             {"num_hidden_layers", s.layers},
                             {"num_attention_heads", s.heads},
                             {"num_key_value_heads", s.kvHeads},
                             {"vocab_size", s.vocab},
                             {"max_position_embeddings", 32768},
                             {"rope_theta", 1000000.0},
                             {"rms_norm_eps", 1e-6},
                             {"tie_word_embeddings", true},
                             {"rope_scaling", nullptr},
                             {"eos_token_id", 151645}};
    if (quantized)
        config["quantization"] = {{"group_size", groupSize}, {"bits", bits}};
    std::ofstream(folder / "config.json") << config.dump(1);
}

// Writes config.json and model.safetensors of a 4-bit model straight into
// mapped files; with Weights::FromFloats also the unquantized copy into
// `unquantized`.
void writeModel(const fs::path& folder, const Shape& s, ThreadPool& pool, float outlierScale = 1.0f,
                Attention attention = Attention::KeepSpread,
                Weights weights = Weights::RandomPacked, const fs::path& unquantized = {}) {
    const bool fromFloats = weights == Weights::FromFloats;
    fs::create_directories(folder);
    if (fromFloats)
        fs::create_directories(unquantized);
    const int headDim = s.hidden / s.heads;
    // A unit-norm input with these outliers is longer, after the norm
    // weights, by this factor; so is every output of a random projection.
    const float outlierGrowth =
        std::sqrt(1.0f + static_cast<float>(std::size(outlierChannels)) *
                             (outlierScale * outlierScale - 1.0f) / static_cast<float>(s.hidden));
    // The tensors of both files, and for each what fills it.
    struct Matrix {
        std::string name;
        int out, in;
        float gain;
        std::size_t weight, twinWeight; // entry indices
    };
    std::vector<Entry> entries, twinEntries;
    std::vector<Matrix> linears;
    struct Vector {
        std::size_t entry, twinEntry;
        bool norm;
        float value;
    };
    std::vector<Vector> vectors;
    const auto both = [&](const Entry& e) {
        entries.push_back(e);
        twinEntries.push_back(e);
    };
    auto linear = [&](const std::string& name, int out, int in, bool bias, float gain = 1.0f) {
        const auto groups = static_cast<std::size_t>(out) * (in / groupSize);
        linears.push_back({name, out, in, gain, entries.size(), twinEntries.size()});
        entries.push_back({name + ".weight",
                           "U32",
                           {out, in * bits / 32},
                           static_cast<std::size_t>(out) * in * bits / 8});
        entries.push_back({name + ".scales", "F16", {out, in / groupSize}, groups * 2});
        entries.push_back({name + ".biases", "F16", {out, in / groupSize}, groups * 2});
        twinEntries.push_back(
            {name + ".weight", "F16", {out, in}, static_cast<std::size_t>(out) * in * 2});
        if (bias) {
            vectors.push_back({entries.size(), twinEntries.size(), false, 0.01f});
            both({name + ".bias", "F16", {out}, static_cast<std::size_t>(out) * 2});
        }
    };
    auto norm = [&](const std::string& name, int size) {
        vectors.push_back({entries.size(), twinEntries.size(), true, outlierScale});
        both({name, "F16", {size}, static_cast<std::size_t>(size) * 2});
    };
    linear("model.embed_tokens", s.vocab, s.hidden, false);
    for (int i = 0; i < s.layers; ++i) {
        const std::string p = "model.layers." + std::to_string(i) + ".";
        norm(p + "input_layernorm.weight", s.hidden);
        norm(p + "post_attention_layernorm.weight", s.hidden);
        const float qkGain = attention == Attention::KeepSpread ? 1.0f / outlierGrowth : 1.0f;
        linear(p + "self_attn.q_proj", s.heads * headDim, s.hidden, true, qkGain);
        linear(p + "self_attn.k_proj", s.kvHeads * headDim, s.hidden, true, qkGain);
        linear(p + "self_attn.v_proj", s.kvHeads * headDim, s.hidden, true);
        linear(p + "self_attn.o_proj", s.hidden, s.heads * headDim, false);
        linear(p + "mlp.gate_proj", s.intermediate, s.hidden, false);
        linear(p + "mlp.up_proj", s.intermediate, s.hidden, false);
        linear(p + "mlp.down_proj", s.hidden, s.intermediate, false);
    }
    norm("model.norm.weight", s.hidden);

    TensorFile file(folder / "model.safetensors", entries);
    std::unique_ptr<TensorFile> twin;
    if (fromFloats)
        twin = std::make_unique<TensorFile>(unquantized / "model.safetensors", twinEntries);
    // Units of work: runs of rows of each matrix, then the vectors.
    constexpr int unitRows = 256;
    struct Unit {
        std::size_t linear;
        int r0, r1;
    };
    std::vector<Unit> units;
    for (std::size_t l = 0; l < linears.size(); ++l)
        for (int r = 0; r < linears[l].out; r += unitRows)
            units.push_back({l, r, std::min(linears[l].out, r + unitRows)});
    pool.parallelFor(units.size() + vectors.size(), 1, [&](std::size_t b, std::size_t e) {
        std::vector<float> row;
        for (std::size_t u = b; u < e; ++u) {
            if (u >= units.size()) {
                const Vector& v = vectors[u - units.size()];
                const std::size_t count = entries[v.entry].bytes / 2;
                std::vector<std::uint8_t*> targets = {file.data(v.entry)};
                if (twin)
                    targets.push_back(twin->data(v.twinEntry));
                for (std::uint8_t* dst : targets) {
                    fillHalves(dst, count, v.norm ? 1.0f : v.value);
                    if (v.norm)
                        for (int c : outlierChannels)
                            fillHalves(dst + 2 * c, 1, v.value);
                }
                continue;
            }
            const Unit& unit = units[u];
            const Matrix& l = linears[unit.linear];
            const std::size_t rowBytes = static_cast<std::size_t>(l.in) * bits / 8;
            const std::size_t affineBytes = static_cast<std::size_t>(l.in / groupSize) * 2;
            std::uint8_t* packed = file.data(l.weight) + unit.r0 * rowBytes;
            std::uint8_t* scales = file.data(l.weight + 1) + unit.r0 * affineBytes;
            std::uint8_t* biases = file.data(l.weight + 2) + unit.r0 * affineBytes;
            const std::size_t rows = static_cast<std::size_t>(unit.r1 - unit.r0);
            if (!fromFloats) {
                const float scale = l.gain / (4.33f * std::sqrt(static_cast<float>(l.in)));
                std::uint64_t state = l.weight * 7919 + static_cast<std::uint64_t>(unit.r0) + 17;
                for (std::size_t j = 0; j + 8 <= rows * rowBytes; j += 8) {
                    const std::uint64_t v = splitmix(state);
                    std::memcpy(packed + j, &v, 8);
                }
                fillHalves(scales, rows * affineBytes / 2, scale);
                fillHalves(biases, rows * affineBytes / 2, -7.5f * scale);
                continue;
            }
            const float sigma = l.gain / std::sqrt(static_cast<float>(l.in));
            row.resize(static_cast<std::size_t>(l.in));
            std::uint8_t* halves =
                twin->data(l.twinWeight) + static_cast<std::size_t>(unit.r0) * l.in * 2;
            for (int r = unit.r0; r < unit.r1; ++r) {
                normalRow((l.weight << 32) + static_cast<std::uint64_t>(r), sigma, row.data(),
                          l.in);
                quantizeRow(row.data(), l.in, packed, scales, biases);
                for (int j = 0; j < l.in; ++j) {
                    const std::uint16_t h = floatToHalf(row[j]);
                    std::memcpy(halves + 2 * j, &h, 2);
                }
                packed += rowBytes;
                scales += affineBytes;
                biases += affineBytes;
                halves += static_cast<std::size_t>(l.in) * 2;
            }
        }
    });
    writeConfig(folder, s, true);
    if (fromFloats)
        writeConfig(unquantized, s, false);
}

// The bound a decode is held to: a plain read of 1 GiB (beyond any cache)
// on as many threads as the decoding model has (one per hardware thread),
// each thread a contiguous share, as a decode reads its weights. The loop is
// bound by memory, not by its additions: a 256-bit version read no faster,
// on one thread or on eight.
class BandwidthReader {
public:
    BandwidthReader() : buffer_(std::size_t{1} << 28, 1.0f) {}

    // The best of `passes` reads, in GB/s.
    double read(ThreadPool& pool, int passes) {
        const std::size_t count = buffer_.size();
        const float* buffer = buffer_.data();
        double best = 0.0;
        for (int pass = 0; pass < passes; ++pass) {
            const std::size_t chunk = count / (pool.size() * 8);
            std::atomic<double> sink{0.0};
            const auto start = Clock::now();
            pool.parallelFor(count, chunk, [&](std::size_t b, std::size_t e) {
                float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
                for (std::size_t i = b; i + 8 <= e; i += 8) {
                    s0 += buffer[i];
                    s1 += buffer[i + 1];
                    s2 += buffer[i + 2];
                    s3 += buffer[i + 3];
                    s4 += buffer[i + 4];
                    s5 += buffer[i + 5];
                    s6 += buffer[i + 6];
                    s7 += buffer[i + 7];
                }
                double expected = sink.load();
                while (!sink.compare_exchange_weak(expected, expected + s0 + s1 + s2 + s3 + s4 +
                                                                 s5 + s6 + s7)) {
                }
            });
            const double seconds = secondsSince(start);
            if (sink.load() < 0)
                std::puts("");
            best = std::max(best, count * sizeof(float) / seconds / 1e9);
        }
        return best;
    }

private:
    std::vector<float> buffer_;
};

// The 4-bit mat-vec kernel alone on one thread, in GB/s of weights and
// affine values: a matrix of the 1.5B shape's width (1536 columns, rows
// interleaved, 256 rows: 216 KB) that stays in the core's L2, timed in the
// thread's CPU time, so that neither memory nor other work on a shared
// machine enters it. Against the bandwidth one thread reads, it says whether
// the kernel or the memory bounds a decoding thread.
double matvecGBpsPerThread(const kernels::KernelSet& k) {
    constexpr int rows = 256, cols = 1536;
    std::uint64_t state = 3;
    std::vector<std::uint32_t> packed(static_cast<std::size_t>(rows) * cols / 8);
    for (auto& w : packed)
        w = static_cast<std::uint32_t>(splitmix(state));
    const std::size_t groups = static_cast<std::size_t>(rows) * cols / groupSize;
    std::vector<std::uint16_t> scales(groups, floatToHalf(0.01f)),
        biases(groups, floatToHalf(-0.08f));
    kernels::QuantView m;
    m.packed = reinterpret_cast<const std::byte*>(packed.data());
    m.scales = reinterpret_cast<const std::byte*>(scales.data());
    m.biases = reinterpret_cast<const std::byte*>(biases.data());
    m.rows = rows;
    m.cols = cols;
    m.bits = bits;
    m.groupSize = groupSize;
    std::vector<std::uint32_t> interleaved(packed.size());
    kernels::interleaveRows(m, reinterpret_cast<std::byte*>(interleaved.data()));
    m.packed = reinterpret_cast<const std::byte*>(interleaved.data());
    m.interleaved = true;
    std::vector<float> x(cols);
    for (auto& v : x)
        v = static_cast<float>(static_cast<std::int64_t>(splitmix(state) % 2001) - 1000) / 1000.0f;
    std::vector<float> prepared(kernels::preparedInputFloats(m)), y(rows);
    k.prepareInput(m, x.data(), prepared.data());
    const double bytes = static_cast<double>(packed.size()) * 4 + 4.0 * groups;
    const auto cpuSeconds = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        constexpr int passes = 2000;
        const double start = cpuSeconds();
        for (int i = 0; i < passes; ++i)
            k.quantMatvec(m, x.data(), prepared.data(), y.data(), 0, rows);
        best = std::max(best, bytes * passes / (cpuSeconds() - start) / 1e9);
    }
    return best;
}

double memoryBandwidthGBps(ThreadPool& pool) {
    return BandwidthReader().read(pool, 3);
}

double peakRssMiB() {
    return std::max(0L, statusKiB("VmHWM")) / 1024.0;
}

// Prefill: one 512-token step into a fresh cache (a second step, which the
// figures once took as well, only doubled the time on a two-core machine: its
// rate differs by the attention over 512 more positions, which the context
// figures below measure at 4,096).
constexpr int prefillStep = 512;

double prefillOnce(LanguageModel& model, const std::vector<std::int32_t>& prompt) {
    auto fresh = model.newCache();
    const auto start = Clock::now();
    model.forward(std::span(prompt).first(prefillStep), fresh, Logits::Last);
    return prefillStep / secondsSince(start);
}

// Prefill on the runtime's own kernels (the best the CPU has, float panels),
// with the 512-bit kernels' integer tiles for these 4-bit layouts (not the
// default: their input of two bytes per value moved greedy tokens of deep
// models with outlier channels), on the 256-bit kernels where the CPU has the
// 512-bit ones, and, with
// `sgemmPath`, on the path the panels replaced before them (each worker's
// slice of weights converted to floats and multiplied by the library's
// single-threaded sgemm, attention by sgemm per head), round by round in
// rotating order so that all meet the same moments of a shared machine. The
// rates are the best rounds; the speedups are the medians of the rounds'
// ratios, which a slow moment moves less than a ratio of bests.
struct PrefillFigures {
    double rate = 0, byteTilesRate = 0, avx2Rate = 0, sgemmPathRate = 0;
    double byteTilesSpeedup = 0, overSgemmPath = 0, avx2OverSgemmPath = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PrefillFigures comparePrefill(LanguageModel& model, const std::vector<std::int32_t>& prompt,
                              int rounds, bool sgemmPath) {
    enum Path { Best, ByteTiles, Avx2, SgemmPath, pathCount };
    const kernels::KernelSet& best = kernels::chosenKernels();
    const bool wide = best.path == kernels::KernelPath::Vector512;
    std::vector<Path> paths = {Best};
    if (wide) {
        paths.push_back(ByteTiles);
        paths.push_back(Avx2);
    }
    if (sgemmPath)
        paths.push_back(SgemmPath);
    PrefillFigures f;
    std::vector<double> tilesOverBest, overSgemm, avx2OverSgemm;
    for (int round = 0; round < rounds; ++round) {
        double rates[pathCount] = {};
        for (std::size_t turn = 0; turn < paths.size(); ++turn) {
            const Path path = paths[(static_cast<std::size_t>(round) + turn) % paths.size()];
            model.useKernels(
                kernels::kernelSet(path == Avx2 ? kernels::KernelPath::Vector256 : best.path,
                                   path == SgemmPath   ? kernels::ManyRowKernels::Sgemm
                                   : path == ByteTiles ? kernels::ManyRowKernels::ByteTiles
                                                       : kernels::ManyRowKernels::Panels));
            rates[path] = prefillOnce(model, prompt);
        }
        // Without the 512-bit kernels both are the default's.
        if (!wide)
            rates[Avx2] = rates[ByteTiles] = rates[Best];
        f.rate = std::max(f.rate, rates[Best]);
        f.byteTilesRate = std::max(f.byteTilesRate, rates[ByteTiles]);
        f.avx2Rate = std::max(f.avx2Rate, rates[Avx2]);
        tilesOverBest.push_back(rates[ByteTiles] / rates[Best]);
        if (sgemmPath) {
            f.sgemmPathRate = std::max(f.sgemmPathRate, rates[SgemmPath]);
            overSgemm.push_back(rates[Best] / rates[SgemmPath]);
            avx2OverSgemm.push_back(rates[Avx2] / rates[SgemmPath]);
        }
    }
    model.useKernels(best);
    f.byteTilesSpeedup = median(tilesOverBest);
    if (sgemmPath) {
        f.overSgemmPath = median(overSgemm);
        f.avx2OverSgemmPath = median(avx2OverSgemm);
    }
    return f;
}

// Decode on the best kernels this machine has and on the 256-bit ones (the
// same where it has no 512-bit ones), round by round in alternating order as
// for prefill, each round next to a reading of the bandwidth bound on the
// model's own threads. The rates are the best rounds: they describe the
// runtime, not the moments when other work on the machine takes the cores.
// The ratios to the bound are the medians of the rounds' ratios, each taken
// against its own round's reading: the best decode round over the best
// reading, which may come from another moment of a shared machine, put a
// decode at 0.97 of a bound read at a slow moment. The speedup is the median
// of the rounds' ratios of the two rates.
// The profile is the calling thread's time per token by step, over every
// round of each path (see StepProfile), and the pool's loops per token.
struct DecodeProfile {
    double microseconds[StepProfile::stepCount] = {};
    double loops = 0;
};

struct DecodeFigures {
    double rate = 0, avx2Rate = 0, speedup = 0;
    double boundRatio = 0, avx2BoundRatio = 0;
    double bestBandwidth = 0;
    DecodeProfile profile, avx2Profile;
};

void addPerToken(DecodeProfile& d, const StepProfile& p, double tokens) {
    for (int s = 0; s < StepProfile::stepCount; ++s)
        d.microseconds[s] += p.seconds(static_cast<StepProfile::Step>(s)) * 1e6 / tokens;
    d.loops += static_cast<double>(p.loops()) / tokens;
}

DecodeFigures compareDecode(LanguageModel& model, KVCache& cache,
                            const std::vector<std::int32_t>& tokens, std::size_t first,
                            int rounds) {
    constexpr int steps = 16;
    const double bytes = static_cast<double>(model.weightBytesPerToken());
    const kernels::KernelSet& bestKernels = kernels::chosenKernels();
    const kernels::KernelSet& kernels256 = bestKernels.path == kernels::KernelPath::Vector512
                                               ? kernels::kernelSet(kernels::KernelPath::Vector256)
                                               : bestKernels;
    BandwidthReader reader;
    DecodeFigures f;
    std::vector<double> ratios, boundRatios, avx2BoundRatios;
    // One vector for every step's logits, as the application's generation
    // loop keeps.
    std::vector<float> logits;
    for (int round = 0; round < rounds; ++round) {
        const double bandwidth = reader.read(model.threadPool(), 2);
        f.bestBandwidth = std::max(f.bestBandwidth, bandwidth);
        double best = 0, avx2 = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool use256 = (turn == 1) == (round % 2 == 0);
            model.useKernels(use256 ? kernels256 : bestKernels);
            // Only while the path decodes: not over the bandwidth reading.
            StepProfile profile;
            const auto start = Clock::now();
            for (int i = 0; i < steps; ++i)
                model.forward(std::span(tokens).subspan(first++, 1), cache, Logits::Last, logits);
            (use256 ? avx2 : best) = steps / secondsSince(start);
            profile.switchTo(StepProfile::Other);
            addPerToken(use256 ? f.avx2Profile : f.profile, profile, steps * double(rounds));
        }
        f.rate = std::max(f.rate, best);
        f.avx2Rate = std::max(f.avx2Rate, avx2);
        ratios.push_back(best / avx2);
        boundRatios.push_back(bytes * best / (bandwidth * 1e9));
        avx2BoundRatios.push_back(bytes * avx2 / (bandwidth * 1e9));
    }
    model.useKernels(bestKernels);
    f.speedup = median(ratios);
    f.boundRatio = median(boundRatios);
    f.avx2BoundRatio = median(avx2BoundRatios);
    return f;
}

// The figures of one shape at one thread count.
struct AtThreads {
    unsigned threads = 0;
    double prefillRatio = 0;
    DecodeFigures decode;
    PrefillFigures prefill;
};

// Figures are printed once every shape has run.
struct Figures {
    std::string name;
    double loadSeconds = 0, rss = 0;
    std::vector<AtThreads> runs;
};

// The logits of a 32-token prompt, fed at once or one token at a time, and
// of the 8 decoding steps after it, on `threads` threads (a longer prompt
// and more steps took minutes of the portable kernels on two cores).
std::vector<std::vector<float>> decodingLogits(const fs::path& folder, int vocab, bool promptAtOnce,
                                               unsigned threads) {
    // F32 caches (the default), as the figures have always been read.
    auto model = LanguageModel::load(folder, LoadOptions{threads, KVFormat::F32});
    std::mt19937 rng(9);
    std::uniform_int_distribution<std::int32_t> pick(0, vocab - 1);
    std::vector<std::int32_t> tokens(40);
    for (auto& t : tokens)
        t = pick(rng);
    constexpr std::size_t prompt = 32;
    auto cache = model->newCache();
    std::vector<std::vector<float>> logits;
    if (promptAtOnce) {
        logits.push_back(model->forward(std::span(tokens).first(prompt), cache, Logits::Last));
    } else {
        std::vector<float> last;
        for (std::size_t i = 0; i < prompt; ++i)
            last = model->forward(std::span(tokens).subspan(i, 1), cache, Logits::Last);
        logits.push_back(std::move(last));
    }
    for (std::size_t i = prompt; i < tokens.size(); ++i)
        logits.push_back(model->forward(std::span(tokens).subspan(i, 1), cache, Logits::Last));
    return logits;
}

// The relative L2 distance of each step's logits from the reference's.
std::vector<double> relativeL2(const std::vector<std::vector<float>>& a,
                               const std::vector<std::vector<float>>& reference) {
    std::vector<double> distances;
    for (std::size_t step = 0; step < a.size(); ++step) {
        double diff = 0.0, norm = 0.0;
        for (std::size_t i = 0; i < a[step].size(); ++i) {
            const double d = static_cast<double>(a[step][i]) - reference[step][i];
            diff += d * d;
            norm += static_cast<double>(reference[step][i]) * reference[step][i];
        }
        distances.push_back(std::sqrt(diff / norm));
    }
    return distances;
}

double worstOf(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// How far the vector kernels' logits stray on a model made from float
// weights, over the prompt's last logits and 8 decoding steps: the kernel
// distance (the vector kernels, best and 256-bit, from the portable float
// kernels on the same 4-bit weights) and the format distance (the same
// model's unquantized weights from those portable kernels' logits). The
// precision bound holds the first to a tenth of the second at every step;
// `ratio` is the largest share of any step, and the distances printed beside
// it are the largest kernel distance and the smallest format distance of any
// step. `floatFloor` (asked for with `floor`) is the distance between two runs
// of the portable float kernels that differ only in the order of their
// additions (the prompt fed at once, and one token at a time), which the
// kernel distance is also read against.
struct Precision {
    std::string name;
    double kernel = 0, kernelAvx2 = 0, format = 0, ratio = 0, ratioAvx2 = 0, floatFloor = 0;
};

Precision precisionOf(const std::string& name, const Shape& s, float outlierScale,
                      Attention attention, bool floor, ThreadPool& pool, const fs::path& root) {
    const fs::path folder = root / name, unquantized = root / (name + "-unquantized");
    writeModel(folder, s, pool, outlierScale, attention, Weights::FromFloats, unquantized);
    const unsigned threads = pool.size();
    const auto vector = decodingLogits(folder, s.vocab, true, threads);
    const kernels::KernelSet& best = kernels::chosenKernels();
    const bool wide = best.path == kernels::KernelPath::Vector512;
    kernels::chooseKernels(wide ? kernels::kernelSet(kernels::KernelPath::Vector256) : best);
    const auto avx2 = wide ? decodingLogits(folder, s.vocab, true, threads) : vector;
    kernels::chooseKernels(best);
    // The unquantized weights are F16, which the vector kernels multiply as
    // floats, as the portable ones do (to within float rounding, a
    // thousandth of any distance the format makes).
    const auto floats = decodingLogits(unquantized, s.vocab, true, threads);
    fs::remove_all(unquantized);
    kernels::chooseKernels(kernels::kernelSet(kernels::KernelPath::Portable));
    const auto portable = decodingLogits(folder, s.vocab, true, threads);
    Precision p;
    p.name = name;
    if (floor)
        p.floatFloor =
            worstOf(relativeL2(decodingLogits(folder, s.vocab, false, threads), portable));
    kernels::chooseKernels(best);
    fs::remove_all(folder);
    const auto kernel = relativeL2(vector, portable), kernelAvx2 = relativeL2(avx2, portable);
    const auto format = relativeL2(floats, portable);
    p.kernel = worstOf(kernel);
    p.kernelAvx2 = worstOf(kernelAvx2);
    p.format = *std::min_element(format.begin(), format.end());
    for (std::size_t step = 0; step < format.size(); ++step) {
        p.ratio = std::max(p.ratio, kernel[step] / format[step]);
        p.ratioAvx2 = std::max(p.ratioAvx2, kernelAvx2[step] / format[step]);
    }
    return p;
}

Figures run(const Shape& s, double& bandwidth, ThreadPool& pool, const fs::path& root,
            const std::vector<unsigned>& threadCounts, bool decodeOnly) {
    const fs::path folder = root / s.name;
    writeModel(folder, s, pool);
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> pick(0, s.vocab - 1);
    std::vector<std::int32_t> prompt(1024);
    for (auto& t : prompt)
        t = pick(rng);
    Figures f;
    f.name = s.name;
    for (unsigned threads : threadCounts) {
        AtThreads at;
        at.threads = threads;
        // The sgemm bound: OpenBLAS on as many threads, on the shape of the
        // largest products of a 512-token prefill step (the runtime sets
        // OpenBLAS to one thread when it loads, and parallelises itself).
        double sgemm =
            decodeOnly ? 0 : sgemmGflops(static_cast<int>(threads), 512, s.intermediate, s.hidden);
        const auto start = Clock::now();
        auto model = LanguageModel::load(folder, LoadOptions{threads});
        if (f.runs.empty())
            f.loadSeconds = secondsSince(start);

        // Decode: a short prompt, then single tokens.
        auto cache = model->newCache();
        model->forward(std::span(prompt).first(16), cache, Logits::Last);
        for (int i = 0; i < 4; ++i) // warm the mapping and the thread pool
            model->forward(std::span(prompt).subspan(16 + i, 1), cache, Logits::Last);
        at.decode = compareDecode(*model, cache, prompt, 20, 2);
        bandwidth = std::max(bandwidth, at.decode.bestBandwidth);
        // Peak memory from here: the bound's buffer is gone, the model's pages
        // and its cache stay resident.
        if (f.runs.empty())
            resetPeakRss();
        if (decodeOnly) {
            if (f.runs.empty())
                f.rss = peakRssMiB();
            f.runs.push_back(at);
            continue;
        }
        // The path the panels replaced at the largest thread count only: on
        // two threads it alone took minutes.
        const bool sgemmPath = threads == threadCounts.back();
        at.prefill = comparePrefill(*model, prompt, 1, sgemmPath);
        if (f.runs.empty())
            f.rss = peakRssMiB();
        const ModelConfig& c = model->config();
        const double tokens = prefillStep;
        // Useful work only: every linear layer per token, and causal attention
        // (scores and weighted values) per layer.
        const double attentionFlops =
            c.layerCount * 4.0 * c.headCount * c.headDim * (tokens * (tokens + 1) / 2);
        const double flopsPerToken = 2.0 * model->linearParameterCount() + attentionFlops / tokens;
        model.reset();
        // The sgemm bound read again once the model is gone, and the better
        // reading kept: one taken at a slow moment put prefill above the bound.
        sgemm =
            std::max(sgemm, sgemmGflops(static_cast<int>(threads), 512, s.intermediate, s.hidden));
        at.prefillRatio = at.prefill.rate * flopsPerToken / (sgemm * 1e9);
        f.runs.push_back(at);
    }
    fs::remove_all(folder);
    return f;
}

// Attention at a long context: 4,096 tokens of prompt fed in 512-token steps
// into a fresh cache (the rate over all of them), then 16 decoding steps
// against that cache; and the bytes of keys and values one position of the
// cache takes, which bound how long a context fits beside the recorder. The
// runtime's own cache (F32) and an F16 one (half the bytes, not the default:
// its rounding moved greedy tokens of deep models with outlier channels) run
// round by round in alternating order, so that both meet the same moments of
// a shared machine; the rates are the best rounds.
struct ContextFigures {
    std::size_t cacheBytesPerToken = 0, f16CacheBytesPerToken = 0;
    double prefillRate = 0, decodeRate = 0, f16PrefillRate = 0, f16DecodeRate = 0;
};

constexpr int longContext = 4096;

ContextFigures contextFigures(const Shape& s, ThreadPool& pool, const fs::path& root,
                              unsigned threads, int rounds) {
    const fs::path folder = root / (std::string(s.name) + "-context");
    writeModel(folder, s, pool);
    auto model = LanguageModel::load(folder, LoadOptions{threads});
    auto f16Model = LanguageModel::load(folder, LoadOptions{threads, KVFormat::F16});
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::int32_t> pick(0, s.vocab - 1);
    constexpr int steps = 16;
    std::vector<std::int32_t> tokens(longContext + steps);
    for (auto& t : tokens)
        t = pick(rng);
    ContextFigures f;
    std::vector<float> logits;
    const auto measure = [&](LanguageModel& m, std::size_t& bytes, double& prefill,
                             double& decode) {
        auto cache = m.newCache();
        bytes = cache.bytesPerPosition();
        const auto start = Clock::now();
        for (int at = 0; at < longContext; at += prefillStep)
            m.forward(std::span(tokens).subspan(at, prefillStep), cache,
                      at + prefillStep < longContext ? Logits::None : Logits::Last);
        prefill = std::max(prefill, longContext / secondsSince(start));
        const auto decodeStart = Clock::now();
        for (int i = 0; i < steps; ++i)
            m.forward(std::span(tokens).subspan(longContext + i, 1), cache, Logits::Last, logits);
        decode = std::max(decode, steps / secondsSince(decodeStart));
    };
    // Each model's weights are mapped in, and its pool warm, before either
    // is measured: the first pass over a fresh mapping faults in every page.
    for (LanguageModel* m : {model.get(), f16Model.get()}) {
        auto warm = m->newCache();
        m->forward(std::span(tokens).first(prefillStep), warm, Logits::Last);
    }
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0))
                measure(*model, f.cacheBytesPerToken, f.prefillRate, f.decodeRate);
            else
                measure(*f16Model, f.f16CacheBytesPerToken, f.f16PrefillRate, f.f16DecodeRate);
        }
    model.reset();
    f16Model.reset();
    fs::remove_all(folder);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    // "--threads 2,4,8" (the default) gives the thread counts of the decode
    // and prefill figures (_t2 and so on); the precision figures and the
    // model generator run on the largest. Parts named on the command line
    // ("0.5b", "1.5b", "context", "precision") run alone.
    std::vector<unsigned> threadCounts = {2, 4, 8};
    std::vector<std::string> parts;
    // "--decode-only" skips the prefill figures (minutes on two cores), and
    // the long context and the precision models unless they are named.
    bool decodeOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threadCounts.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                threadCounts.push_back(static_cast<unsigned>(std::max(1, std::stoi(item))));
        } else if (arg == "--decode-only") {
            decodeOnly = true;
        } else {
            parts.push_back(arg);
        }
    }
    if (threadCounts.empty()) {
        std::fprintf(stderr, "llm: --threads takes a list of thread counts, as 2,4,8\n");
        return 2;
    }
    std::sort(threadCounts.begin(), threadCounts.end());
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());
    const auto wanted = [&](const char* name) { return llmPartRuns(parts, decodeOnly, name); };
    const Shape shapes[] = {
        {"0.5b", 896, 4864, 24, 14, 2, 151936},
        {"1.5b", 1536, 8960, 28, 12, 2, 151936},
    };
    ThreadPool pool(threadCounts.back());
    double bandwidth = memoryBandwidthGBps(pool);
    ThreadPool single(1);
    const fs::path root =
        fs::temp_directory_path() / ("kr-llm-bench-" + std::to_string(::getpid()));
    std::vector<Figures> figures;
    for (const auto& s : shapes)
        if (wanted(s.name))
            figures.push_back(run(s, bandwidth, pool, root, threadCounts, decodeOnly));
    // The precision models: the 0.5B shape as it is, with two outlier
    // channels scaled by 100 (attention scores spread as without them, and as
    // far as the outliers drive them), and with those and 36 layers.
    Shape deep = shapes[0];
    deep.layers = 36;
    std::optional<ContextFigures> context;
    if (wanted("context"))
        context = contextFigures(shapes[0], pool, root, threadCounts.back(), 1);
    std::vector<Precision> precision;
    if (wanted("precision"))
        precision = {
            precisionOf("0.5b", shapes[0], 1.0f, Attention::KeepSpread, false, pool, root),
            precisionOf("0.5b_outliers", shapes[0], 100.0f, Attention::KeepSpread, true, pool,
                        root),
            precisionOf("0.5b_outliers_steep", shapes[0], 100.0f, Attention::Steep, true, pool,
                        root),
            precisionOf("0.5b_36_layers_outliers", deep, 100.0f, Attention::KeepSpread, false, pool,
                        root),
        };
    std::printf("memory_bandwidth_gbps: %.2f GB/s\n", bandwidth);
    {
        // On the best kernels, then the 256-bit ones.
        const kernels::KernelSet& best = kernels::chosenKernels();
        std::printf("matvec_gbps_per_thread: %.2f GB/s\n", matvecGBpsPerThread(best));
        std::printf("matvec_gbps_per_thread_avx2: %.2f GB/s\n",
                    matvecGBpsPerThread(best.path == kernels::KernelPath::Vector512
                                            ? kernels::kernelSet(kernels::KernelPath::Vector256)
                                            : best));
        std::printf("memory_bandwidth_gbps_t1: %.2f GB/s\n", memoryBandwidthGBps(single));
    }
    for (const auto& f : figures) {
        for (const AtThreads& at : f.runs) {
            const std::string name = f.name + "_t" + std::to_string(at.threads);
            const char* n = name.c_str();
            const DecodeFigures& d = at.decode;
            const PrefillFigures& p = at.prefill;
            std::printf("decode_tokens_per_s_%s: %.2f tokens/s\n", n, d.rate);
            std::printf("decode_bandwidth_ratio_%s: %.3f ratio\n", n, d.boundRatio);
            std::printf("decode_tokens_per_s_%s_avx2: %.2f tokens/s\n", n, d.avx2Rate);
            std::printf("decode_bandwidth_ratio_%s_avx2: %.3f ratio\n", n, d.avx2BoundRatio);
            std::printf("decode_speedup_over_avx2_%s: %.3f ratio\n", n, d.speedup);
            for (const auto& [profile, suffix] :
                 {std::pair{&d.profile, ""}, std::pair{&d.avx2Profile, "_avx2"}}) {
                for (int step = 0; step < StepProfile::stepCount; ++step)
                    std::printf("decode_profile_%s_us_%s%s: %.1f us\n",
                                StepProfile::name(static_cast<StepProfile::Step>(step)), n, suffix,
                                profile->microseconds[step]);
                std::printf("decode_loops_per_token_%s%s: %.1f loops\n", n, suffix, profile->loops);
            }
            if (decodeOnly)
                continue;
            std::printf("prefill_tokens_per_s_%s: %.1f tokens/s\n", n, p.rate);
            std::printf("prefill_tokens_per_s_%s_byte_tiles: %.1f tokens/s\n", n, p.byteTilesRate);
            std::printf("prefill_byte_tiles_speedup_%s: %.3f ratio\n", n, p.byteTilesSpeedup);
            std::printf("prefill_sgemm_ratio_%s: %.3f ratio\n", n, at.prefillRatio);
            // With the 256-bit kernels only (equal to the above on a CPU
            // without the 512-bit ones).
            std::printf("prefill_tokens_per_s_%s_avx2: %.1f tokens/s\n", n, p.avx2Rate);
            if (at.threads != threadCounts.back())
                continue;
            std::printf("prefill_tokens_per_s_%s_sgemm_path: %.1f tokens/s\n", n, p.sgemmPathRate);
            std::printf("prefill_speedup_over_sgemm_path_%s: %.3f ratio\n", n, p.overSgemmPath);
            std::printf("prefill_speedup_over_sgemm_path_%s_avx2: %.3f ratio\n", n,
                        p.avx2OverSgemmPath);
        }
        const char* n = f.name.c_str();
        std::printf("load_s_%s: %.3f s\n", n, f.loadSeconds);
        std::printf("peak_rss_mib_%s: %.0f MiB\n", n, f.rss);
    }
    if (context) {
        const std::string n = "0.5b_t" + std::to_string(threadCounts.back()) + "_ctx4096";
        std::printf("kv_cache_bytes_per_token: %zu bytes\n", context->cacheBytesPerToken);
        std::printf("prefill_tokens_per_s_%s: %.1f tokens/s\n", n.c_str(), context->prefillRate);
        std::printf("decode_tokens_per_s_%s: %.2f tokens/s\n", n.c_str(), context->decodeRate);
        // The same with an F16 cache.
        std::printf("kv_cache_bytes_per_token_f16: %zu bytes\n", context->f16CacheBytesPerToken);
        std::printf("prefill_tokens_per_s_%s_f16: %.1f tokens/s\n", n.c_str(),
                    context->f16PrefillRate);
        std::printf("decode_tokens_per_s_%s_f16: %.2f tokens/s\n", n.c_str(),
                    context->f16DecodeRate);
    }
    for (const Precision& p : precision) {
        const char* n = p.name.c_str();
        std::printf("kernel_rel_l2_%s: %.2e ratio\n", n, p.kernel);
        std::printf("kernel_rel_l2_%s_avx2: %.2e ratio\n", n, p.kernelAvx2);
        std::printf("format_rel_l2_%s: %.2e ratio\n", n, p.format);
        std::printf("kernel_over_format_rel_l2_%s: %.2e ratio\n", n, p.ratio);
        std::printf("kernel_over_format_rel_l2_%s_avx2: %.2e ratio\n", n, p.ratioAvx2);
    }
    if (precision.empty()) {
        fs::remove_all(root);
        return 0;
    }
    const Precision& outliers = precision[1];
    const Precision& steep = precision[2];
    std::printf("decode_rel_l2_outliers: %.2e ratio\n", outliers.kernel);
    std::printf("decode_rel_l2_outliers_avx2: %.2e ratio\n", outliers.kernelAvx2);
    std::printf("decode_rel_l2_outliers_float_floor: %.2e ratio\n", outliers.floatFloor);
    std::printf("decode_rel_l2_outliers_steep: %.2e ratio\n", steep.kernel);
    std::printf("decode_rel_l2_outliers_steep_avx2: %.2e ratio\n", steep.kernelAvx2);
    std::printf("decode_rel_l2_outliers_steep_float_floor: %.2e ratio\n", steep.floatFloor);
    fs::remove_all(root);
    return 0;
}
