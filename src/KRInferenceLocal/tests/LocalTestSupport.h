#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace kr::test {

// A folder under the system temp folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("krlocal-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a tiny random-weight chat model with the project's generator.
inline bool writeTinyModel(const std::filesystem::path& folder, const std::string& arguments = {}) {
    const std::string command = std::string("'") + KR_PYTHON + "' '" + KR_TOOLS_DIR +
                                "/make_tiny_model.py' --out '" + folder.string() + "' " + arguments;
    return std::system(command.c_str()) == 0;
}

// The throw-away watermark key of the tests.
inline constexpr std::uint32_t testWatermarkKey = 0x5EED1234u;

} // namespace kr::test
