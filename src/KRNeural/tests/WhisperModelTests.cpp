/*
 * Builds small speech models with an external generator and compares each stage of the computation
 * with reference output or with a second model. The main test writes audio and tokens to disk,
 * lets the reference tool process them, then runs filters, mel spectrogram, encoder and decoder in
 * that order, each stage fed by this code's own previous result. Other tests overwrite the
 * configuration of a valid model to provoke load errors, compare a model with its quantized
 * rewrite, and check that a recognizer is refused without a usable folder. Everything generated
 * goes into a temporary folder of the test.
 */
#include "NeuralTestSupport.h"

#include <KRNeural/Error.h>
#include <KRNeural/ThreadPool.h>
#include <KRNeural/TokenizerWhisper.h>
#include <KRNeural/WhisperModel.h>
#include <KRNeural/WhisperRecognizer.h>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

// The speech model's front end, encoder and decoder against the independent
// NumPy reference (tools/reference_whisper.py), on tiny random-weight models
// that carry the real multilingual tokenizer.

using namespace kr::neural;
using namespace kr::neural::testing;

namespace {

// These constants are initialised in the order of their definition, so the root folder has to stay
// above the two paths built from it.
const std::filesystem::path fixtures = KR_FIXTURES_DIR;
const std::filesystem::path whisperTokenizer = fixtures / "tokenizers/whisper/hf-whisper-tiny";
const std::filesystem::path melReference = fixtures / "whisper/mel_filters.npz";

// Writes a random-weight speech model with the real tokenizer into `folder`;
// the generator's exit status.
int makeTinyWhisper(const std::filesystem::path& folder, const std::string& arguments) {
    // The paths are quoted so that spaces in them survive, while the arguments go in unquoted
    // because they hold several options.
    return runTool("make_tiny_whisper.py", "--out '" + folder.string() + "' --tokenizer '" +
                                               whisperTokenizer.string() + "' " + arguments);
}

// A gliding tone with a slow envelope and a little noise: energy in many mel
// bins and a dynamic range beyond the front end's 8-decade clip.
std::vector<float> testAudio(std::size_t count) {
    std::vector<float> s(count);
    // The fixed seed makes the noise repeat from run to run, so a tolerance that holds once keeps
    // holding.
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        // The phase grows with the square of time, so the pitch is 200 + 600t Hz: 200 at the start
        // and 2000 after 3 s. The slow factor at 0.7 Hz passes through zero about every 0.71 s,
        // which gives the quiet stretches.
        s[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * (200 + 300 * t) * t) *
                                  std::sin(2 * M_PI * 0.7 * t)) +
               noise(rng);
    }
    return s;
}

// One model variant and the stretch of audio to examine; seekSamples is where the window starts,
// in samples at 16 kHz.
struct ReferenceCase {
    const char* name;
    const char* generator; // make_tiny_whisper.py arguments
    double audioSeconds;
    std::size_t seekSamples;
};

class WhisperReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(WhisperReference, FrontEndEncoderAndDecoderStepsMatchNumPy) {
    const ReferenceCase& c = GetParam();
    TempDir dir;
    const auto model = dir.path() / "asr";
    ASSERT_EQ(makeTinyWhisper(model, c.generator), 0);
    const auto audio = testAudio(static_cast<std::size_t>(c.audioSeconds * 16000));
    const auto audioPath = dir.path() / "audio.f32";
    {
        // The inner block closes the stream, so the whole file is on disk before the reference
        // tool reads it.
        std::ofstream out(audioPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size() * sizeof(float)));
    }
    const Tokenizer tokenizer = Tokenizer::loadFromFolder(model);
    const auto specials = WhisperSpecialTokens::read(tokenizer);
    // A usual prompt of start, language, task and first timestamp, followed by two ordinary text
    // ids. The reference gets the same list, so its rows line up with the steps below.
    const std::vector<std::int32_t> tokens = {specials.startOfTranscript,
                                              *specials.languageToken("de"),
                                              specials.transcribe,
                                              specials.timestampBegin,
                                              1770,
                                              262};
    const std::string list = tokenList(tokens);
    // The filter file is optional. Without it the reference is run without that option, and the
    // filters it writes out are still compared.
    const bool haveFilters = std::filesystem::exists(melReference);
    const auto refDir = dir.path() / "ref";
    ASSERT_EQ(runTool("reference_whisper.py",
                      "--model '" + model.string() + "' --audio '" + audioPath.string() +
                          "' --seek " + std::to_string(c.seekSamples) + " --tokens " + list +
                          (haveFilters ? " --filters '" + melReference.string() + "'" : "") +
                          " --out '" + refDir.string() + "'"),
              0);

    // Declared before the model, so the pool is destroyed after the model that was loaded with it.
    ThreadPool pool(3);
    auto m = WhisperModel::load(model, pool);
    const int mels = m->config().melBins;

    const auto filters = whisper_audio::melFilters(mels);
    const auto refFilters = readFloats(refDir / "filters.f32");
    // The sizes are asserted before every comparison because the error is computed over raw
    // pointers; a shorter reference would be read past its end.
    ASSERT_EQ(filters.size(), refFilters.size());
    // The filters are checked first and most tightly, since an error in them would carry into
    // every later stage.
    EXPECT_LT(relativeError(filters.data(), refFilters.data(), filters.size()), 1e-5);

    // Starts at the case's seek position and asks for a full window of frames, however little
    // audio remains after it.
    const auto mel = whisper_audio::logMel(audio.data(), audio.size(), c.seekSamples,
                                           whisper_audio::windowFrames, mels, pool);
    const auto refMel = readFloats(refDir / "mel.f32");
    ASSERT_EQ(mel.size(), refMel.size());
    EXPECT_LT(relativeError(mel.data(), refMel.data(), mel.size()), 1e-3);

    const auto encoded = m->encode(mel.data());
    const auto refEncoded = readFloats(refDir / "encoder.f32");
    ASSERT_EQ(encoded.size(), refEncoded.size());
    EXPECT_LT(relativeError(encoded.data(), refEncoded.data(), encoded.size()), 1e-3);

    const auto refLogits = readFloats(refDir / "logits.f32");
    const std::size_t vocab = static_cast<std::size_t>(m->config().vocabSize);
    // The reference holds one row of vocabulary size per token, so the row of step i begins at i *
    // vocab.
    ASSERT_EQ(refLogits.size(), tokens.size() * vocab);
    auto sequence = m->startSequence(encoded);
    for (int pass = 0; pass < 2; ++pass) { // again after a reset: the caches restart cleanly
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            // Feeding one token per call makes each step depend on what the sequence kept from the
            // earlier ones, which is what the row-by-row comparison tests.
            const auto logits = sequence.feed({tokens[i]});
            ASSERT_EQ(logits.size(), vocab);
            EXPECT_LT(relativeError(logits.data(), refLogits.data() + i * vocab, vocab), 1e-3)
                << "step " << i << " pass " << pass;
        }
        // The reset after the second pass is needed too: the call below must start from an empty
        // sequence to match the last reference row.
        sequence.reset();
    }
    // Several tokens in one call give the logits of the last.
    const auto prefix = sequence.feed({tokens.begin(), tokens.end()});
    EXPECT_LT(relativeError(prefix.data(), refLogits.data() + (tokens.size() - 1) * vocab, vocab),
              1e-3);
}

// The variants cover the three float types, 128 mel bins, both bit widths and windows away from
// the start. Seeking 5 s into 12 s leaves 7 s of audio, and 31 s into 40 s leaves 9 s, so those
// windows also need padding. The lambda supplies the test names, which must be unique and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, WhisperReference,
    ::testing::Values(ReferenceCase{"F32", "--dtype f32", 3.0, 0},
                      ReferenceCase{"F16Mel128", "--dtype f16 --mels 128", 3.0, 0},
                      ReferenceCase{"BF16LaterWindow", "--dtype bf16", 12.0, 16000 * 5},
                      ReferenceCase{"Quantized8", "--bits 8 --dtype f16", 3.0, 0},
                      ReferenceCase{"Quantized4", "--bits 4 --dtype bf16", 40.0, 16000 * 31}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WhisperModel, UnreadableFoldersFailWithTheReason) {
    TempDir dir;
    ThreadPool pool(1);
    EXPECT_THROW(WhisperModel::load(dir.path() / "missing", pool), NeuralError);

    const auto model = dir.path() / "asr";
    // The folder is valid at first, and only its config.json is replaced below. Each error
    // therefore comes from the configuration or from its disagreement with the weights.
    ASSERT_EQ(makeTinyWhisper(model, "--d 32"), 0);
    // The fragment must appear in the message. Past the first two rows, each configuration is
    // complete and has one unsuitable value: asking for three encoder layers, for example, looks
    // for "layers.2" where the weights end at index 1.
    const struct {
        const char* config;
        const char* fragment;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"d_model": 32})", "encoder_layers"},
        {R"({"d_model": 32, "encoder_layers": 2, "decoder_layers": 2, "encoder_attention_heads": 4,
             "decoder_attention_heads": 4, "encoder_ffn_dim": 128, "decoder_ffn_dim": 128,
             "vocab_size": 51865, "num_mel_bins": 64})",
         "num_mel_bins"},
        // Shapes that disagree with the weights name the tensor.
        {R"({"d_model": 32, "encoder_layers": 2, "decoder_layers": 2, "encoder_attention_heads": 4,
             "decoder_attention_heads": 4, "encoder_ffn_dim": 64, "decoder_ffn_dim": 128,
             "vocab_size": 51865})",
         "fc1"},
        {R"({"d_model": 32, "encoder_layers": 3, "decoder_layers": 2, "encoder_attention_heads": 4,
             "decoder_attention_heads": 4, "encoder_ffn_dim": 128, "decoder_ffn_dim": 128,
             "vocab_size": 51865})",
         "layers.2"},
        // A group size the kernels do not implement is refused, not misread.
        {R"({"d_model": 32, "encoder_layers": 2, "decoder_layers": 2, "encoder_attention_heads": 4,
             "decoder_attention_heads": 4, "encoder_ffn_dim": 128, "decoder_ffn_dim": 128,
             "vocab_size": 51865, "quantization": {"group_size": 256, "bits": 8}})",
         "group_size 256"},
    };
    for (const auto& c : cases) {
        // Overwrites the previous case's file, and the temporary stream closes it before the load
        // starts.
        std::ofstream(model / "config.json") << c.config;
        try {
            WhisperModel::load(model, pool);
            // Reached only if loading succeeded, which is itself the failure.
            ADD_FAILURE() << c.config;
        } catch (const NeuralError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// A real checkpoint rewritten into the 8-bit layout stays the same model.
TEST(WhisperModel, QuantizedRewriteOfACheckpointKeepsItsOutputs) {
    TempDir dir;
    const auto original = dir.path() / "original";
    const auto quantized = dir.path() / "asr";
    ASSERT_EQ(makeTinyWhisper(original, "--scale 0.05"), 0);
    // The second model is made from the weights of the first and not from new random ones;
    // otherwise their outputs could not be compared.
    ASSERT_EQ(runTool("make_tiny_whisper.py", "--out '" + quantized.string() +
                                                  "' --quantize-from '" + original.string() +
                                                  "' --bits 8 --dtype f16"),
              0);
    ThreadPool pool(2);
    auto a = WhisperModel::load(original, pool);
    auto b = WhisperModel::load(quantized, pool);
    ASSERT_TRUE(b->config().quantization);
    // Shows that the rewrite really takes less room once loaded, so that the closeness below is
    // not that of two equally large models.
    EXPECT_LT(b->weightBytes(), a->weightBytes() / 2);
    const auto audio = testAudio(16000 * 2);
    // The 80 is the number of mel bins both models take, and both encoders get the same
    // spectrogram.
    const auto mel =
        whisper_audio::logMel(audio.data(), audio.size(), 0, whisper_audio::windowFrames, 80, pool);
    const auto ea = a->encode(mel.data());
    const auto eb = b->encode(mel.data());
    // The bound is looser than the 1e-3 used against the reference, because rounding weights to 8
    // bits changes the results slightly by nature.
    EXPECT_LT(relativeError(eb.data(), ea.data(), ea.size()), 2e-2);
    // Each decoder works on its own encoder's output, so the final comparison includes the
    // rounding effects of both halves.
    auto sa = a->startSequence(ea);
    auto sb = b->startSequence(eb);
    // In this tokenizer's layout the ids are start of transcript, German and transcribe.
    const auto la = sa.feed({50258, 50261, 50359});
    const auto lb = sb.feed({50258, 50261, 50359});
    EXPECT_LT(relativeError(lb.data(), la.data(), la.size()), 2e-2);
}

TEST(WhisperRecognizer, RefusesToDownloadOrGuessAFolder) {
    // Only a name is given and no folder. Creation has to throw, and the message must contain the
    // name so the user can tell which model was meant.
    WhisperRecognizerConfig byName;
    byName.modelName = "asr";
    try {
        WhisperRecognizer::create(byName);
        ADD_FAILURE();
    } catch (const NeuralError& e) {
        EXPECT_NE(std::string(e.what()).find("asr"), std::string::npos);
    }
    // A folder that is given but does not exist must fail with the library's own error type.
    WhisperRecognizerConfig missing;
    missing.modelFolder = "/nonexistent/asr";
    EXPECT_THROW(WhisperRecognizer::create(missing), NeuralError);
}

} // namespace
