#include "KRNeural/Error.h"
#include "KRNeural/ModelConfig.h"
#include "KRNeural/Safetensors.h"
#include "KRNeural/Tokenizer.h"
#include "KRNeural/WhisperModel.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kr::neural;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        char templ[] = "/tmp/kr-model-files-XXXXXX";
        path = ::mkdtemp(templ);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

enum class Kind { fifo, devZero, folder };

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

} // namespace

// A model folder is outside input: a FIFO, a device or a folder in a file's
// place is refused with the runtime's own error, and nothing waits on it.
TEST(ModelFiles, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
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
    };
    for (const auto& r : readers) {
        for (const Kind kind : {Kind::fifo, Kind::devZero, Kind::folder}) {
            const std::string name =
                std::string(r.name) + " as kind " + std::to_string(static_cast<int>(kind));
            ScratchFolder folder;
            r.prepare(folder.path);
            const fs::path file = folder.path / r.file;
            place(file, kind);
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
                if (w >= 0)
                    ::close(w);
            }
            const std::string outcome = done.get();
            const bool tokenizer = std::string(r.file) == "tokenizer.json";
            EXPECT_EQ(outcome, tokenizer ? "TokenizerError" : "NeuralError") << name;
        }
    }
}
