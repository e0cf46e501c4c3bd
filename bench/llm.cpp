// Prints the memory read bandwidth of the machine (the best of readings taken
// at the start and next to each decode), then for random-weight
// 4-bit models shaped like the 0.5B and 1.5B Qwen2.5 models: decode speed
// on the best kernels and on the 256-bit ones (`_avx2`, measured in the same
// run), prefill speed (also on two threads and with the 256-bit kernels
// only, each beside the path the panel kernels replaced, measured in the same
// run), how close they come to the
// memory and sgemm bounds, load time and peak resident memory; and how far
// the vector kernels' decoding steps (best and 256-bit) stray from the
// portable float kernels' on the 0.5B shape with two outlier channels, as
// real checkpoints have, and how far two float runs that differ only in
// their order of additions stray from each other there: with attention
// scores spread as without the outliers, and (`_steep`) as far as the
// outliers drive them in a random model.
#include "Half.h"
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/ThreadPool.h"
#include "SgemmRate.h"
#include "kernels/Kernels.h"

#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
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

struct Planned {
    std::string name;
    std::string dtype;
    std::vector<std::int64_t> shape;
    std::size_t bytes;
    enum Fill { Packed, Scale, Bias, Norm } fill;
    float scale;
};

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

// Writes config.json and model.safetensors straight into a mapped file: the
// packed words are random, the scales give each weight a spread of about
// 1/sqrt(inputs) so that activations stay of order one.
void writeModel(const fs::path& folder, const Shape& s, ThreadPool& pool, float outlierScale = 1.0f,
                Attention attention = Attention::KeepSpread) {
    fs::create_directories(folder);
    const int headDim = s.hidden / s.heads;
    // A unit-norm input with these outliers is longer, after the norm
    // weights, by this factor; so is every output of a random projection.
    const float outlierGrowth =
        std::sqrt(1.0f + static_cast<float>(std::size(outlierChannels)) *
                             (outlierScale * outlierScale - 1.0f) / static_cast<float>(s.hidden));
    std::vector<Planned> plan;
    auto linear = [&](const std::string& name, int out, int in, bool bias, float gain = 1.0f) {
        const float scale = gain / (4.33f * std::sqrt(static_cast<float>(in)));
        plan.push_back({name + ".weight",
                        "U32",
                        {out, in * bits / 32},
                        static_cast<std::size_t>(out) * in * bits / 8,
                        Planned::Packed,
                        0});
        plan.push_back({name + ".scales",
                        "F16",
                        {out, in / groupSize},
                        static_cast<std::size_t>(out) * (in / groupSize) * 2,
                        Planned::Scale,
                        scale});
        plan.push_back({name + ".biases",
                        "F16",
                        {out, in / groupSize},
                        static_cast<std::size_t>(out) * (in / groupSize) * 2,
                        Planned::Bias,
                        -7.5f * scale});
        if (bias)
            plan.push_back({name + ".bias",
                            "F16",
                            {out},
                            static_cast<std::size_t>(out) * 2,
                            Planned::Bias,
                            0.01f});
    };
    auto norm = [&](const std::string& name, int size) {
        plan.push_back(
            {name, "F16", {size}, static_cast<std::size_t>(size) * 2, Planned::Norm, outlierScale});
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

    nlohmann::json header = nlohmann::json::object();
    std::size_t offset = 0;
    std::vector<std::size_t> offsets;
    for (const auto& t : plan) {
        header[t.name] = {
            {"dtype", t.dtype}, {"shape", t.shape}, {"data_offsets", {offset, offset + t.bytes}}};
        offsets.push_back(offset);
        offset += t.bytes;
    }
    std::string text = header.dump();
    text.append((8 - text.size() % 8) % 8, ' ');
    const std::size_t dataStart = 8 + text.size();
    const std::size_t total = dataStart + offset;

    const fs::path file = folder / "model.safetensors";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(total)) != 0) {
        std::perror("model.safetensors");
        std::exit(1);
    }
    auto* base = static_cast<std::uint8_t*>(
        ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    const std::uint64_t headerSize = text.size();
    std::memcpy(base, &headerSize, 8);
    std::memcpy(base + 8, text.data(), text.size());
    pool.parallelFor(plan.size(), 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const Planned& t = plan[i];
            std::uint8_t* dst = base + dataStart + offsets[i];
            if (t.fill == Planned::Packed) {
                std::uint64_t state = i * 7919 + 17;
                for (std::size_t j = 0; j + 8 <= t.bytes; j += 8) {
                    const std::uint64_t v = splitmix(state);
                    std::memcpy(dst + j, &v, 8);
                }
            } else {
                const std::uint16_t h = floatToHalf(t.fill == Planned::Norm ? 1.0f : t.scale);
                for (std::size_t j = 0; j < t.bytes; j += 2)
                    std::memcpy(dst + j, &h, 2);
                if (t.fill == Planned::Norm)
                    for (int c : outlierChannels) {
                        const std::uint16_t o = floatToHalf(t.scale);
                        std::memcpy(dst + 2 * c, &o, 2);
                    }
            }
        }
    });
    ::munmap(base, total);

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
                             {"eos_token_id", 151645},
                             {"quantization", {{"group_size", groupSize}, {"bits", bits}}}};
    std::ofstream(folder / "config.json") << config.dump(1);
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

double memoryBandwidthGBps(ThreadPool& pool) {
    return BandwidthReader().read(pool, 5);
}

double peakRssMiB() {
    return std::max(0L, statusKiB("VmHWM")) / 1024.0;
}

// Prefill: 1024 tokens in two 512-token steps into a fresh cache.
constexpr int prefillStep = 512;

double prefillOnce(LanguageModel& model, const std::vector<std::int32_t>& prompt) {
    auto fresh = model.newCache();
    const auto start = Clock::now();
    model.forward(std::span(prompt).first(prefillStep), fresh, Logits::None);
    model.forward(std::span(prompt).subspan(prefillStep, prefillStep), fresh, Logits::Last);
    return 2 * prefillStep / secondsSince(start);
}

// Prefill on the runtime's own kernels (the best the CPU has), on their
// 256-bit versions where the CPU has the 512-bit ones, and on the path they
// replaced (each worker's slice of weights converted to floats and multiplied
// by the library's single-threaded sgemm, attention by sgemm per head), round
// by round in rotating order so that all meet the same moments of a shared
// machine. The rates are the best rounds; the speedups are the medians of the
// rounds' ratios, which a slow moment moves less than a ratio of bests.
struct PrefillFigures {
    double rate = 0, avx2Rate = 0, sgemmPathRate = 0, speedup = 0, avx2Speedup = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PrefillFigures comparePrefill(LanguageModel& model, const std::vector<std::int32_t>& prompt,
                              int rounds) {
    enum class Path { Best, Avx2, SgemmPath };
    const bool wide = kernels::usingAvx512();
    std::vector<Path> paths = {Path::Best, Path::SgemmPath};
    if (wide)
        paths.insert(paths.begin() + 1, Path::Avx2);
    PrefillFigures f;
    std::vector<double> ratios, avx2Ratios;
    for (int round = 0; round < rounds; ++round) {
        double rates[3] = {};
        for (std::size_t turn = 0; turn < paths.size(); ++turn) {
            const Path path = paths[(round + turn) % paths.size()];
            kernels::setManyRowKernels(path == Path::SgemmPath ? kernels::ManyRowKernels::Sgemm
                                                               : kernels::ManyRowKernels::Panels);
            kernels::setAvx512KernelsEnabled(wide && path != Path::Avx2);
            rates[static_cast<int>(path)] = prefillOnce(model, prompt);
        }
        if (!wide)
            rates[static_cast<int>(Path::Avx2)] = rates[static_cast<int>(Path::Best)];
        const double best = rates[0], avx2 = rates[1], sgemmPath = rates[2];
        f.rate = std::max(f.rate, best);
        f.avx2Rate = std::max(f.avx2Rate, avx2);
        f.sgemmPathRate = std::max(f.sgemmPathRate, sgemmPath);
        ratios.push_back(best / sgemmPath);
        avx2Ratios.push_back(avx2 / sgemmPath);
    }
    kernels::setManyRowKernels(kernels::ManyRowKernels::Panels);
    kernels::setAvx512KernelsEnabled(wide);
    f.speedup = median(ratios);
    f.avx2Speedup = median(avx2Ratios);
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
struct DecodeFigures {
    double rate = 0, avx2Rate = 0, speedup = 0;
    double boundRatio = 0, avx2BoundRatio = 0;
    double bestBandwidth = 0;
};

DecodeFigures compareDecode(LanguageModel& model, KVCache& cache,
                            const std::vector<std::int32_t>& tokens, std::size_t first,
                            int rounds) {
    constexpr int steps = 16;
    const double bytes = static_cast<double>(model.weightBytesPerToken());
    const bool best512 = kernels::usingAvx512();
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
            kernels::setAvx512KernelsEnabled(best512 && !use256);
            const auto start = Clock::now();
            for (int i = 0; i < steps; ++i)
                model.forward(std::span(tokens).subspan(first++, 1), cache, Logits::Last, logits);
            (use256 ? avx2 : best) = steps / secondsSince(start);
        }
        f.rate = std::max(f.rate, best);
        f.avx2Rate = std::max(f.avx2Rate, avx2);
        ratios.push_back(best / avx2);
        boundRatios.push_back(bytes * best / (bandwidth * 1e9));
        avx2BoundRatios.push_back(bytes * avx2 / (bandwidth * 1e9));
    }
    kernels::setAvx512KernelsEnabled(best512);
    f.speedup = median(ratios);
    f.boundRatio = median(boundRatios);
    f.avx2BoundRatio = median(avx2BoundRatios);
    return f;
}

// Figures are printed once every shape has run.
struct Figures {
    std::string name;
    double prefillRatio = 0, loadSeconds = 0, rss = 0;
    DecodeFigures decode;
    PrefillFigures prefill, prefillTwoThreads;
};

// The logits of a 100-token prompt, fed at once or one token at a time, and
// of the 32 decoding steps after it.
std::vector<std::vector<float>> decodingLogits(const fs::path& folder, int vocab,
                                               bool promptAtOnce) {
    auto model = LanguageModel::load(folder);
    std::mt19937 rng(9);
    std::uniform_int_distribution<std::int32_t> pick(0, vocab - 1);
    std::vector<std::int32_t> tokens(132);
    for (auto& t : tokens)
        t = pick(rng);
    constexpr std::size_t prompt = 100;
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

// The worst relative L2 distance between two runs' logits, step by step.
double worstRelativeL2(const std::vector<std::vector<float>>& a,
                       const std::vector<std::vector<float>>& reference) {
    double worst = 0.0;
    for (std::size_t step = 0; step < a.size(); ++step) {
        double diff = 0.0, norm = 0.0;
        for (std::size_t i = 0; i < a[step].size(); ++i) {
            const double d = static_cast<double>(a[step][i]) - reference[step][i];
            diff += d * d;
            norm += static_cast<double>(reference[step][i]) * reference[step][i];
        }
        worst = std::max(worst, std::sqrt(diff / norm));
    }
    return worst;
}

// On the shape with outlier channels scaled by 100: the worst relative L2
// distance, over the prompt's last logits and 32 decoding steps, between the
// vector kernels and the portable float kernels; and, as the floor that
// distance is read against, the same between two runs of the portable float
// kernels that differ only in the order of their additions (the prompt fed at
// once, and one token at a time).
struct OutlierDistances {
    double vectorToPortable = 0, avx2ToPortable = 0, portableFloor = 0;
};

OutlierDistances decodeDistancesWithOutliers(const Shape& s, ThreadPool& pool, const fs::path& root,
                                             Attention attention) {
    const fs::path folder = root / (std::string(s.name) + "-outliers");
    writeModel(folder, s, pool, 100.0f, attention);
    const auto vector = decodingLogits(folder, s.vocab, true);
    const bool wide = kernels::usingAvx512();
    kernels::setAvx512KernelsEnabled(false);
    const auto avx2 = decodingLogits(folder, s.vocab, true);
    kernels::setAvx512KernelsEnabled(wide);
    kernels::setVectorKernelsEnabled(false);
    const auto portable = decodingLogits(folder, s.vocab, true);
    const auto portableOneByOne = decodingLogits(folder, s.vocab, false);
    kernels::setVectorKernelsEnabled(true);
    fs::remove_all(folder);
    return {worstRelativeL2(vector, portable), worstRelativeL2(avx2, portable),
            worstRelativeL2(portableOneByOne, portable)};
}

Figures run(const Shape& s, double& bandwidth, ThreadPool& pool, const fs::path& root) {
    const fs::path folder = root / s.name;
    writeModel(folder, s, pool);
    // The sgemm bound: OpenBLAS on all cores, on the shape of the largest
    // products of a 512-token prefill step (the runtime sets OpenBLAS to one
    // thread when it loads, and parallelises itself).
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    double sgemm = sgemmGflops(cores, 512, s.intermediate, s.hidden);
    auto start = Clock::now();
    auto model = LanguageModel::load(folder);
    const double loadSeconds = secondsSince(start);

    // Decode: a short prompt, then single tokens.
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int32_t> pick(0, s.vocab - 1);
    std::vector<std::int32_t> prompt(1024);
    for (auto& t : prompt)
        t = pick(rng);
    auto cache = model->newCache();
    model->forward(std::span(prompt).first(16), cache, Logits::Last);
    for (int i = 0; i < 4; ++i) // warm the mapping and the thread pool
        model->forward(std::span(prompt).subspan(16 + i, 1), cache, Logits::Last);
    const DecodeFigures decode = compareDecode(*model, cache, prompt, 20, 12);
    bandwidth = std::max(bandwidth, decode.bestBandwidth);
    // Peak memory from here: the bound's buffer is gone, the model's pages
    // and its cache stay resident.
    resetPeakRss();

    const PrefillFigures prefill = comparePrefill(*model, prompt, 5);
    const ModelConfig& c = model->config();
    const double tokens = 2.0 * prefillStep;
    // Useful work only: every linear layer per token, and causal attention
    // (scores and weighted values) per layer.
    const double attentionFlops =
        c.layerCount * 4.0 * c.headCount * c.headDim * (tokens * (tokens + 1) / 2);
    const double flopsPerToken = 2.0 * model->linearParameterCount() + attentionFlops / tokens;
    const double rss = peakRssMiB();

    Figures f;
    f.name = s.name;
    f.decode = decode;
    f.prefill = prefill;
    f.loadSeconds = loadSeconds;
    f.rss = rss;
    model.reset();
    // The same on two threads, as on a laptop that keeps the others for the
    // rest of the application.
    f.prefillTwoThreads = comparePrefill(*LanguageModel::load(folder, LoadOptions{2}), prompt, 3);
    // The sgemm bound read again once the model is gone, and the better
    // reading kept: one taken at a slow moment put prefill above the bound.
    sgemm = std::max(sgemm, sgemmGflops(cores, 512, s.intermediate, s.hidden));
    f.prefillRatio = prefill.rate * flopsPerToken / (sgemm * 1e9);
    fs::remove_all(folder);
    return f;
}

} // namespace

int main() {
    const Shape shapes[] = {
        {"0.5b", 896, 4864, 24, 14, 2, 151936},
        {"1.5b", 1536, 8960, 28, 12, 2, 151936},
    };
    ThreadPool pool;
    double bandwidth = memoryBandwidthGBps(pool);
    const fs::path root =
        fs::temp_directory_path() / ("kr-llm-bench-" + std::to_string(::getpid()));
    std::vector<Figures> figures;
    for (const auto& s : shapes)
        figures.push_back(run(s, bandwidth, pool, root));
    const OutlierDistances outliers =
        decodeDistancesWithOutliers(shapes[0], pool, root, Attention::KeepSpread);
    const OutlierDistances steep =
        decodeDistancesWithOutliers(shapes[0], pool, root, Attention::Steep);
    std::printf("memory_bandwidth_gbps: %.2f GB/s\n", bandwidth);
    for (const auto& f : figures) {
        const char* n = f.name.c_str();
        std::printf("decode_tokens_per_s_%s: %.2f tokens/s\n", n, f.decode.rate);
        std::printf("decode_bandwidth_ratio_%s: %.3f ratio\n", n, f.decode.boundRatio);
        std::printf("decode_tokens_per_s_%s_avx2: %.2f tokens/s\n", n, f.decode.avx2Rate);
        std::printf("decode_bandwidth_ratio_%s_avx2: %.3f ratio\n", n, f.decode.avx2BoundRatio);
        std::printf("decode_speedup_over_avx2_%s: %.3f ratio\n", n, f.decode.speedup);
        std::printf("prefill_tokens_per_s_%s: %.1f tokens/s\n", n, f.prefill.rate);
        std::printf("prefill_sgemm_ratio_%s: %.3f ratio\n", n, f.prefillRatio);
        std::printf("prefill_tokens_per_s_%s_t2: %.1f tokens/s\n", n, f.prefillTwoThreads.rate);
        std::printf("prefill_tokens_per_s_%s_sgemm_path: %.1f tokens/s\n", n,
                    f.prefill.sgemmPathRate);
        std::printf("prefill_tokens_per_s_%s_sgemm_path_t2: %.1f tokens/s\n", n,
                    f.prefillTwoThreads.sgemmPathRate);
        std::printf("prefill_speedup_over_sgemm_path_%s: %.3f ratio\n", n, f.prefill.speedup);
        std::printf("prefill_speedup_over_sgemm_path_%s_t2: %.3f ratio\n", n,
                    f.prefillTwoThreads.speedup);
        // The same with the 256-bit kernels only (equal to the above on a CPU
        // without the 512-bit ones).
        std::printf("prefill_tokens_per_s_%s_avx2: %.1f tokens/s\n", n, f.prefill.avx2Rate);
        std::printf("prefill_tokens_per_s_%s_t2_avx2: %.1f tokens/s\n", n,
                    f.prefillTwoThreads.avx2Rate);
        std::printf("prefill_speedup_over_sgemm_path_%s_avx2: %.3f ratio\n", n,
                    f.prefill.avx2Speedup);
        std::printf("prefill_speedup_over_sgemm_path_%s_t2_avx2: %.3f ratio\n", n,
                    f.prefillTwoThreads.avx2Speedup);
        std::printf("load_s_%s: %.3f s\n", n, f.loadSeconds);
        std::printf("peak_rss_mib_%s: %.0f MiB\n", n, f.rss);
    }
    std::printf("decode_rel_l2_outliers: %.2e ratio\n", outliers.vectorToPortable);
    std::printf("decode_rel_l2_outliers_avx2: %.2e ratio\n", outliers.avx2ToPortable);
    std::printf("decode_rel_l2_outliers_float_floor: %.2e ratio\n", outliers.portableFloor);
    std::printf("decode_rel_l2_outliers_steep: %.2e ratio\n", steep.vectorToPortable);
    std::printf("decode_rel_l2_outliers_steep_avx2: %.2e ratio\n", steep.avx2ToPortable);
    std::printf("decode_rel_l2_outliers_steep_float_floor: %.2e ratio\n", steep.portableFloor);
    fs::remove_all(root);
    return 0;
}
