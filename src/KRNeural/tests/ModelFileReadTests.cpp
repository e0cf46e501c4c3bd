/*
 * Exercises the readers of model folders and speech audio on real files in scratch folders. One
 * test builds WAV files in memory, writes them out and checks the sample count, the values or the
 * refusal. The other puts something that is not a regular file where a reader expects one, runs
 * the reader on a second thread and requires the right exception within a time limit, so that a
 * reader that blocks is reported instead of hanging the run.
 */
#include "KRNeural/Error.h"
#include "KRNeural/ModelConfig.h"
#include "KRNeural/Safetensors.h"
#include "KRNeural/Tokenizer.h"
#include "KRNeural/WhisperModel.h"
#include "KRNeural/WhisperRecognizer.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kr::neural;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        // A writable array, since mkdtemp replaces the X's in place.
        char templ[] = "/tmp/kr-model-files-XXXXXX";
        path = ::mkdtemp(templ);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing from the destructor. Symlinks
        // are removed, not followed, so the link to /dev/zero goes and the device stays.
        fs::remove_all(path, ec);
    }
};

// Each kind goes wrong differently in a plain reader: opening a FIFO waits for a writer, /dev/zero
// never reaches an end, and a folder can be opened but not read as a file. The numeric values, 0
// to 2, appear in the failure messages.
enum class Kind { fifo, devZero, folder };

// The assertion returns from this function only; the calling test goes on after a failure.
void place(const fs::path& at, Kind kind) {
    switch (kind) {
    case Kind::fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
    case Kind::devZero:
        fs::create_symlink("/dev/zero", at);
        break;
    case Kind::folder:
        fs::create_directory(at);
        break;
    }
}

void write(const fs::path& at, const std::string& text) {
    FILE* f = std::fopen(at.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A canonical WAV file: format 1 (PCM) or 3 (float), the frames' values
// given per frame and repeated on every channel.
std::string wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                const std::vector<float>& frames) {
    const std::uint16_t bits = format == 1 ? 16 : 32;
    std::string data;
    for (const float v : frames) {
        for (int c = 0; c < channels; ++c) {
            if (format == 1) {
                // Values must lie in [-1, 1) to fit 16 bits: 0.25 becomes 8192, -0.5 becomes
                // -16384, but 1.0 would be 32768, one too many.
                const auto s = static_cast<std::int16_t>(v * 32768.0f);
                data.append(reinterpret_cast<const char*>(&s), 2);
            } else {
                data.append(reinterpret_cast<const char*>(&v), 4);
            }
        }
    }
    // These copy the host's byte order, which must be little-endian for a RIFF file.
    const auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); };
    const auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); };
    // Bytes per frame over all channels: stereo float gives 2 * 32 / 8 = 8.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    const std::string fmt =
        u16(format) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
    // The RIFF size counts what follows it: 36 bytes of headers plus the data. Six mono PCM frames
    // are 12 bytes of data, so the body is 48 and the file 56.
    const std::string body =
        "WAVEfmt " + u32(16) + fmt + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

} // namespace

// The speech model's own WAV reader: 16 kHz mono floats from the formats and
// rates of audio in use. A rate outside them is refused before anything is
// allocated: 65,580 bytes declaring 1 Hz became 524,288,000 samples (2 GB).
TEST(ModelFiles, SpeechAudioIsReadAt16kHzFromTheRatesOfAudioInUse) {
    ScratchFolder folder;
    const fs::path file = folder.path / "audio.wav";
    const std::vector<float> ramp = {0.0f, 0.25f, 0.5f, -0.5f, -0.25f, 0.0f};
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t samples; // 0: refused
    };
    // Expected counts scale by 16000 / rate: 6 frames at 8 kHz give 12, and 4800 at 48 kHz give
    // 1600. The 8-bit row patches offset 34, where the bits-per-sample field of this header lies;
    // the explicit length 2 keeps the zero byte in the string.
    const std::vector<Case> cases = {
        {"16 kHz mono PCM", wav(1, 1, 16000, ramp), 6},
        {"16 kHz stereo float", wav(3, 2, 16000, ramp), 6},
        {"8 kHz, the lowest rate taken", wav(1, 1, 8000, ramp), 12},
        {"48 kHz stereo", wav(1, 2, 48000, std::vector<float>(4800, 0.5f)), 1600},
        {"384 kHz, the highest rate taken", wav(3, 1, 384000, std::vector<float>(2400)), 100},
        {"7,999 Hz", wav(1, 1, 7999, ramp), 0},
        {"384,001 Hz", wav(1, 1, 384001, ramp), 0},
        {"1 Hz", wav(1, 1, 1, std::vector<float>(32768)), 0},
        {"0 Hz", wav(1, 1, 0, ramp), 0},
        {"8-bit PCM", wav(1, 1, 16000, ramp).replace(34, 2, std::string("\x08\x00", 2)), 0},
    };
    for (const auto& c : cases) {
        // Opening with "wb" truncates, so nothing of a longer earlier case remains in the shared
        // file.
        write(file, c.bytes);
        if (c.samples == 0) {
            EXPECT_THROW((void)readWav16k(file), NeuralError) << c.name;
            continue;
        }
        const std::vector<float> read = readWav16k(file);
        EXPECT_EQ(read.size(), c.samples) << c.name;
        // Only the two 16 kHz rows give 6 samples; there no resampling happens and the values can
        // be compared. The tolerance of 1e-4 is wider than one 16-bit step, about 3e-5.
        if (c.samples == ramp.size()) {
            for (std::size_t i = 0; i < ramp.size(); ++i)
                EXPECT_NEAR(read[i], ramp[i], 1e-4) << c.name << " at " << i;
        }
    }
}

// A model folder is outside input: a FIFO, a device or a folder in a file's
// place is refused with the runtime's own error, and nothing waits on it.
TEST(ModelFiles, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    // `read` and `prepare` both receive the folder, not the file. `prepare` runs before the bad
    // file is placed and does nothing unless a row sets it, as the generation config row does to
    // put a regular config.json beside it.
    struct Reader {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> read;
        std::function<void(const fs::path&)> prepare = [](const fs::path&) {};
    };
    const std::vector<Reader> readers = {
        {"weights", "model.safetensors",
         [](const fs::path& f) { (void)WeightStore::openFolder(f); }},
        {"shard index", "model.safetensors.index.json",
         [](const fs::path& f) { (void)WeightStore::openFolder(f); }},
        {"model config", "config.json",
         [](const fs::path& f) { (void)ModelConfig::fromFolder(f); }},
        {"generation config", "generation_config.json",
         [](const fs::path& f) { (void)ModelConfig::fromFolder(f); },
         [](const fs::path& f) { write(f / "config.json", "{}"); }},
        {"speech model config", "config.json",
         [](const fs::path& f) { (void)WhisperConfig::fromFolder(f); }},
        {"tokenizer", "tokenizer.json",
         [](const fs::path& f) { (void)Tokenizer::loadFromFolder(f); }},
        {"speech audio", "audio.wav", [](const fs::path& f) { (void)readWav16k(f / "audio.wav"); }},
    };
    for (const auto& r : readers) {
        for (const Kind kind : {Kind::fifo, Kind::devZero, Kind::folder}) {
            const std::string name =
                std::string(r.name) + " as kind " + std::to_string(static_cast<int>(kind));
            ScratchFolder folder;
            r.prepare(folder.path);
            const fs::path file = folder.path / r.file;
            place(file, kind);
            // Declared after `folder`, so it is destroyed first: a future from std::async waits
            // for its thread, which uses the folder by reference. Exceptions become strings there,
            // so one comparison covers every outcome, including a read that wrongly succeeds.
            auto done = std::async(std::launch::async, [&] {
                try {
                    r.read(folder.path);
                    return std::string("read");
                } catch (const NeuralError&) {
                    return std::string("NeuralError");
                } catch (const TokenizerError&) {
                    return std::string("TokenizerError");
                } catch (const std::exception& e) {
                    return std::string("other: ") + e.what();
                }
            });
            if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << name << " blocks";
                // A writer lets the blocked open return, so the test can end.
                const int w = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
                // Closing the only writer gives the reader an end of file, so a read after the
                // open returns too. With O_NONBLOCK the open above fails instead of waiting when
                // no reader has the FIFO open.
                if (w >= 0)
                    ::close(w);
            }
            // Waits without a limit, which is why a blocked reader has to be released first.
            const std::string outcome = done.get();
            // The tokenizer reports through its own exception type; the other readers must throw
            // NeuralError.
            const bool tokenizer = std::string(r.file) == "tokenizer.json";
            EXPECT_EQ(outcome, tokenizer ? "TokenizerError" : "NeuralError") << name;
        }
    }
}
