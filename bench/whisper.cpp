// Speed of the speech recognizer: encoder time for one 30 s window, decoder
// time per token, the real-time factor of the live cadence, and how close the
// encoder comes to the machine's sgemm rate. Models are random-weight F16
// (and 8-bit quantized) folders with the shapes of the base and small checkpoints, written by
// tools/make_tiny_whisper.py into a temporary folder.

#include "SgemmRate.h"

#include <KRNeural/CpuBudget.h>
#include <KRNeural/StepProfile.h>
#include <KRNeural/ThreadPool.h>
#include <KRNeural/WhisperModel.h>
#include <algorithm>
#include <cblas.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kr::neural;
namespace fs = std::filesystem;
using namespace kr::bench;

namespace {

struct Shape {
    const char* name;
    int d, heads, layers;
    const char* weights; // make_tiny_whisper.py arguments
};

double encoderFlops(const WhisperConfig& c) {
    const double d = c.modelSize, n = c.sourcePositions, ffn = c.encoderFfn;
    double f = 2.0 * (2 * n) * d * c.melBins * 3 + 2.0 * n * d * d * 3;
    f += c.encoderLayers * (2.0 * n * d * d * 4 + 2.0 * 2.0 * n * n * d + 2.0 * 2.0 * n * d * ffn);
    return f;
}

// A speech-like test signal: 30 s of a gliding, amplitude-modulated tone.
std::vector<float> signal() {
    std::vector<float> s(whisper_audio::windowSamples);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / whisper_audio::sampleRate;
        s[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (150 + 40 * std::sin(t)) * t) *
                                  (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    }
    return s;
}

void run(const Shape& s, const fs::path& root, const std::vector<unsigned>& threadCounts) {
    const fs::path folder = root / s.name;
    const std::string make =
        std::string(KR_PYTHON) + " '" + KR_TOOLS_DIR + "/make_tiny_whisper.py' --out '" +
        folder.string() + "' --tokenizer '" + KR_FIXTURES_DIR +
        "/tokenizers/whisper/hf-whisper-tiny' --d " + std::to_string(s.d) + " --heads " +
        std::to_string(s.heads) + " --encoder-layers " + std::to_string(s.layers) +
        " --decoder-layers " + std::to_string(s.layers) + " " + s.weights + " --scale 0.02";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "whisper: could not write the %s model\n", s.name);
        std::exit(1);
    }
    const auto audio = signal();
    double liveRatio = 0;
    for (unsigned threads : threadCounts) {
        // The sgemm bound on as many threads, on the shape of the encoder's
        // MLP product (the model sets OpenBLAS to one thread when it loads).
        double sgemm = sgemmGflops(static_cast<int>(threads), 1500, 4 * s.d, s.d);
        ThreadPool pool(threads);
        auto model = WhisperModel::load(folder, pool);
        const auto& c = model->config();
        double encoder = 1e9, mel = 1e9;
        std::vector<float> encoded;
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            const auto m = whisper_audio::logMel(audio.data(), audio.size(), 0,
                                                 whisper_audio::windowFrames, c.melBins, pool);
            mel = std::min(mel, secondsSince(start));
            start = Clock::now();
            encoded = model->encode(m.data());
            encoder = std::min(encoder, secondsSince(start));
        }
        // Read the bound again after the encoder, and keep the better one:
        // on a shared machine a single reading can come from a slow moment
        // and flatter the ratio.
        sgemm = std::max(sgemm, sgemmGflops(static_cast<int>(threads), 1500, 4 * s.d, s.d));
        openblas_set_num_threads(1);
        // Best of three passes of 100 tokens, each from a fresh sequence.
        // The profile is the calling thread's time per token by step over the
        // three passes (see StepProfile), and the pool's loops per token.
        constexpr int tokens = 100;
        constexpr int rounds = 3;
        double perToken = 1e9;
        double profile[StepProfile::stepCount] = {};
        double loops = 0;
        for (int round = 0; round < rounds; ++round) {
            auto seq = model->startSequence(encoded);
            seq.feed({50258, 50259, 50359});
            StepProfile steps;
            const auto start = Clock::now();
            for (int i = 0; i < tokens; ++i)
                seq.feed({50364 + i});
            perToken = std::min(perToken, secondsSince(start) / tokens);
            steps.switchTo(StepProfile::Other);
            for (int step = 0; step < StepProfile::stepCount; ++step)
                profile[step] +=
                    steps.seconds(static_cast<StepProfile::Step>(step)) * 1e6 / (tokens * rounds);
            loops += static_cast<double>(steps.loops()) / (tokens * rounds);
        }
        // Per 15 s of audio: one refine pass over a 30 s window with 100
        // tokens, and two provisional passes over 5 s (still one window each
        // for the encoder) with the same token rate, 17 tokens each.
        const double pass = mel + encoder;
        const double rtf = (3 * pass + (tokens + 2 * 17) * perToken) / 15.0;
        const double ratio = encoderFlops(c) / encoder / (sgemm * 1e9);
        std::printf("encoder_30s_ms_%s_t%u: %.1f ms\n", s.name, threads, encoder * 1e3);
        std::printf("decoder_token_ms_%s_t%u: %.2f ms\n", s.name, threads, perToken * 1e3);
        std::printf("live_rtf_%s_t%u: %.3f ratio\n", s.name, threads, rtf);
        for (int step = 0; step < StepProfile::stepCount; ++step)
            std::printf("decoder_profile_%s_us_%s_t%u: %.1f us\n",
                        StepProfile::name(static_cast<StepProfile::Step>(step)), s.name, threads,
                        profile[step]);
        std::printf("decoder_loops_per_token_%s_t%u: %.1f loops\n", s.name, threads, loops);
        if (threads == threadCounts.front())
            liveRatio = ratio;
    }
    // On the live cadence's two threads.
    std::printf("encoder_sgemm_ratio_%s: %.3f ratio\n", s.name, liveRatio);
    std::fflush(stdout);
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    // Shape names given on the command line run only those shapes;
    // "--threads 2,15" gives the thread counts (default: two, the live
    // cadence's, and one per CPU the process may use; the encoder's sgemm
    // ratio is taken on the first).
    std::vector<std::string> names;
    std::vector<unsigned> threadCounts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                threadCounts.push_back(static_cast<unsigned>(std::max(1, std::stoi(item))));
        } else {
            names.push_back(arg);
        }
    }
    const auto wanted = [&](const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    const fs::path root =
        fs::temp_directory_path() / ("kr-whisper-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    if (threadCounts.empty()) {
        // The CPUs this process may use, not the machine's: under taskset or
        // a quota, threads beyond them only queue.
        const unsigned all = usableCpus();
        threadCounts = {2};
        if (all != 2)
            threadCounts.push_back(all);
    }
    // F16 as checkpoints ship; "_q8" in the runtime's 8-bit layout, which
    // halves the weight traffic of every decoder step.
    if (wanted("base"))
        run({"base", 512, 8, 6, "--dtype f16"}, root, threadCounts);
    if (wanted("small"))
        run({"small", 768, 12, 12, "--dtype f16"}, root, threadCounts);
    if (wanted("base_q8"))
        run({"base_q8", 512, 8, 6, "--dtype f16 --bits 8"}, root, threadCounts);
    if (wanted("small_q8"))
        run({"small_q8", 768, 12, 12, "--dtype f16 --bits 8"}, root, threadCounts);
    fs::remove_all(root);
    return 0;
}
