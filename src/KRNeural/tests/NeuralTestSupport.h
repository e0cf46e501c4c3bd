#pragma once

#include "KRNeural/LanguageModel.h"
#include "TinyModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kr::neural::testing {

// The byte alphabet of byte-level BPE (the key a single byte has in a
// vocabulary), built independently of the library so that a wrong table in
// either would show.
inline const std::string& byteKey(unsigned char b) {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> keys(256);
        unsigned shifted = 256;
        for (unsigned c = 0; c < 256; ++c) {
            const bool printable = (c >= 33 && c <= 126) || (c >= 161 && c <= 172) || c >= 174;
            const unsigned cp = printable ? c : shifted++;
            std::string s;
            if (cp < 0x80) {
                s.push_back(static_cast<char>(cp));
            } else {
                s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
            keys[c] = s;
        }
        return keys;
    }();
    return table[b];
}

// The shared scratch folder and tool runner of KRNeuralTestSupport.
using TempDir = kr::test::ScratchFolder;
using kr::test::runTool;

// Writes a tiny model into `dir`/`name`; `arguments` selects the variant.
inline std::filesystem::path makeTinyModel(const TempDir& dir, const std::string& arguments,
                                           const std::string& name = "model") {
    const auto folder = dir.path() / name;
    EXPECT_TRUE(kr::test::writeTinyModel(folder, arguments)) << "make_tiny_model.py " << arguments;
    return folder;
}

// Token ids as the reference tools take them: "1,2,3,".
inline std::string tokenList(const std::vector<std::int32_t>& tokens) {
    std::string list;
    for (auto t : tokens)
        list += std::to_string(t) + ",";
    return list;
}

// A file of raw little-endian floats, as the NumPy references write them.
inline std::vector<float> readFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<float> values;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        values.push_back(v);
    return values;
}

// How the NumPy reference computes: in float64, or in float32 as a float
// runtime does (to tell a step that float32 arithmetic itself cannot decide).
enum class ReferencePrecision { Float64, Float32 };

// The NumPy reference's logits of every position of `tokens`, with keys and
// values as computed (what any cache format costs shows against it).
inline std::vector<float>
referenceLogits(const TempDir& dir, const std::filesystem::path& model,
                const std::vector<std::int32_t>& tokens,
                ReferencePrecision precision = ReferencePrecision::Float64) {
    const std::string list = tokenList(tokens);
    const auto out = dir.path() / "reference.f32";
    const int status =
        runTool("reference_forward.py",
                "--model '" + model.string() + "' --tokens " + list + " --out '" + out.string() +
                    "'" + (precision == ReferencePrecision::Float32 ? " --float32" : ""));
    EXPECT_EQ(status, 0) << "reference_forward.py";
    return readFloats(out);
}

// The tokens the float64 reference picks greedily after `prompt`, one at a
// time against the keys and values it kept, and the logits they were picked
// from: row i of `logits` is position i of the prompt and the picks (the
// prompt's last row gave the first pick).
struct GreedyReference {
    std::vector<std::int32_t> picks;
    std::vector<float> logits;
};

inline GreedyReference greedyReference(const TempDir& dir, const std::filesystem::path& model,
                                       const std::vector<std::int32_t>& prompt, int steps) {
    const auto out = dir.path() / "greedy.f32";
    const auto picksFile = dir.path() / "greedy.picks";
    const int status = runTool("reference_forward.py",
                               "--model '" + model.string() + "' --tokens " + tokenList(prompt) +
                                   " --greedy " + std::to_string(steps) + " --picks '" +
                                   picksFile.string() + "' --out '" + out.string() + "'");
    EXPECT_EQ(status, 0) << "reference_forward.py --greedy";
    GreedyReference r;
    std::ifstream in(picksFile);
    for (std::string id; std::getline(in, id, ',');)
        r.picks.push_back(static_cast<std::int32_t>(std::stol(id)));
    r.logits = readFloats(out);
    return r;
}

inline double relativeError(const float* actual, const float* expected, std::size_t n) {
    double diff = 0.0;
    double norm = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(actual[i]) - expected[i];
        diff += d * d;
        norm += static_cast<double>(expected[i]) * expected[i];
    }
    return std::sqrt(diff / std::max(norm, 1e-30));
}

// The precision bound of the kernels on quantized weights. What the
// quantization itself costs is the reference point: at every position the
// kernels' logits may lie at most a tenth as far from the portable float
// kernels' logits on the same weights as the unquantized weights' logits lie
// from the quantized ones, and never more than 3e-2 from them.
constexpr double kernelShareOfFormat = 0.1;
constexpr double kernelDistanceCap = 3e-2;

inline double kernelBound(double formatDistance) {
    return std::min(kernelShareOfFormat * formatDistance, kernelDistanceCap);
}

inline std::vector<std::int32_t> randomTokens(std::size_t count, std::int32_t below,
                                              unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> pick(0, below - 1);
    std::vector<std::int32_t> tokens(count);
    for (auto& t : tokens)
        t = pick(rng);
    return tokens;
}

} // namespace kr::neural::testing
