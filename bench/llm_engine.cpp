// Prints "name: value unit" lines:
// - watermark_overhead_pct: decoding time per token with the watermarking
//   processor over the time without it, minus one, in percent (goal: < 10);
// - prefix_reuse_speedup: the time of the second to fourth briefing sections
//   over one 10,000-token transcript when every section prefills it again,
//   divided by the time when they reuse the kept prefix.
// The model is generated with the project's tool: a small Qwen2-style decoder
// with a full-size vocabulary, 4-bit weights.
#include "BenchSupport.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRNeural/Generation.h"
#include "KRNeural/LanguageModel.h"
#include "KRNeural/Tokenizer.h"
#include "Watermarking.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const kr::TextWatermark benchMark{1, 0xB3AC4u, 4, 30};

// Seconds per decoded token over `tokens` tokens after a short prompt.
double decodeSecondsPerToken(kr::neural::LanguageModel& model, bool watermarked, int tokens) {
    auto cache = model.newCache();
    std::shared_ptr<kr::neural::LogitProcessor> processor =
        std::make_shared<kr::neural::RepetitionPenaltyProcessor>(1.1f, 256);
    if (watermarked)
        processor = std::make_shared<kr::local::Watermarking>(processor, benchMark, 0.3f);
    std::vector<std::int32_t> prompt = {268, 100, 101, 102, 103, 104, 105, 106};
    kr::neural::TokenIteratorOptions options;
    options.maxTokens = tokens; // no end-of-sequence id: always the full count
    kr::neural::TokenIterator it(model, cache, prompt, processor.get(),
                                 kr::neural::TemperatureSampler(0.3f, 1), options);
    it.next(); // the prompt's prefill is not decoding
    const auto start = kr::bench::Clock::now();
    int n = 0;
    while (it.next())
        ++n;
    return kr::bench::secondsSince(start) / std::max(n, 1);
}

// Seconds one watermarked step's processing takes on real logits, the
// context changing every step so that every step is marked.
double watermarkStepSeconds(kr::neural::LanguageModel& model, int steps) {
    auto cache = model.newCache();
    const std::vector<std::int32_t> prompt = {268, 100, 101, 102};
    const auto logits = model.forward(prompt, cache, kr::neural::Logits::Last);
    kr::local::Watermarking w(nullptr, benchMark, 0.3f);
    w.prime(prompt);
    std::vector<float> work(logits.size());
    double total = 0;
    for (int i = 0; i < steps; ++i) {
        std::copy(logits.begin(), logits.end(), work.begin());
        const auto start = kr::bench::Clock::now();
        w.process(work);
        total += kr::bench::secondsSince(start);
        w.didSample(200 + i);
    }
    return total / steps;
}

template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

QString transcriptOf(const kr::neural::Tokenizer& tokenizer, std::size_t tokens) {
    std::mt19937 rng(3);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string text = "Transcript:\n";
    while (tokenizer.encode(text, false).size() < tokens) {
        for (int w = 0; w < 200; ++w) {
            const int length = 2 + static_cast<int>(rng() % 7);
            for (int i = 0; i < length; ++i)
                text += letters[rng() % letters.size()];
            text += rng() % 12 == 0 ? ". " : " ";
        }
    }
    while (tokenizer.encode(text, false).size() > tokens)
        text.pop_back();
    return QString::fromStdString(text);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const std::string folder = dir.filePath(QStringLiteral("insight")).toStdString();
    const std::string command = std::string(KR_PYTHON) + " " + KR_TOOLS_DIR +
                                "/make_tiny_model.py --out '" + folder +
                                "' --hidden 512 --intermediate 1536 --layers 4 --heads 8"
                                " --kv-heads 2 --vocab 151936 --tied 0 --max-positions 16384";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "model generation failed\n");
        return 1;
    }

    {
        auto model = kr::neural::LanguageModel::load(folder, {4});
        const int tokens = 96;
        std::vector<double> plain, marked;
        for (int round = 0; round < 7; ++round) {
            plain.push_back(decodeSecondsPerToken(*model, false, tokens));
            marked.push_back(decodeSecondsPerToken(*model, true, tokens));
        }
        const double p = kr::bench::median(plain), m = kr::bench::median(marked);
        const double step = watermarkStepSeconds(*model, 500);
        std::printf("decode_ms_per_token: %.3f ms\n", p * 1e3);
        std::printf("decode_watermarked_ms_per_token: %.3f ms\n", m * 1e3);
        std::printf("watermark_overhead_pct: %.2f %%\n", (m / p - 1.0) * 100.0);
        // The processor alone, which is what the end-to-end figure measures
        // through the noise of a shared machine.
        std::printf("watermark_step_ms: %.3f ms\n", step * 1e3);
        std::printf("watermark_step_pct_of_decode: %.2f %%\n", step / p * 100.0);
    }

    if (argc > 1 && std::string(argv[1]) == "watermark")
        return 0; // the decoding figures only

    const auto tokenizer = kr::neural::Tokenizer::loadFromFolder(folder);
    const QString system = QStringLiteral("You write meeting briefings.");
    const QString transcript = transcriptOf(tokenizer, 10000);
    const QStringList sections = {
        QStringLiteral("Write the summary."), QStringLiteral("List the decisions."),
        QStringLiteral("List the action items."), QStringLiteral("List the open questions.")};
    auto timeSections = [&](bool reuse) {
        kr::LocalInferenceEngine::Options options;
        options.seed = 7;
        options.threads = 4;
        kr::LocalInferenceEngine engine(folder, std::nullopt, options);
        await(engine.generateText(system, transcript, sections[0]));
        double total = 0;
        int generated = 0;
        for (int i = 1; i < sections.size(); ++i) {
            if (!reuse) // a request without a context drops the kept prefix
                await(engine.generateText(system, QStringLiteral("x"), 1));
            const auto start = kr::bench::Clock::now();
            await(engine.generateText(system, transcript, sections[i]));
            total += kr::bench::secondsSince(start);
            generated += engine.lastRequest().generatedTokens;
        }
        await(engine.unload());
        return std::pair(total, generated);
    };
    const auto [missTime, missTokens] = timeSections(false);
    const auto [reuseTime, reuseTokens] = timeSections(true);
    std::printf("prefix_reuse_transcript_tokens: %zu tokens\n",
                tokenizer.encode(transcript.toStdString(), false).size());
    std::printf("prefix_reuse_generated_tokens: %d tokens\n", reuseTokens);
    std::printf("prefix_miss_sections_s: %.3f s\n", missTime);
    std::printf("prefix_reuse_sections_s: %.3f s\n", reuseTime);
    std::printf("prefix_reuse_speedup: %.2f x\n", missTime / reuseTime);
    if (missTokens != reuseTokens)
        std::fprintf(stderr, "warning: the two runs generated different token counts\n");
    return 0;
}
