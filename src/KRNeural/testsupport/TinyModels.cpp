/*
 * Gives tests throwaway folders and runs the Python generators through the shell, blocking until
 * the script ends.
 */
#include "TinyModels.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace kr::test {

ScratchFolder::ScratchFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("kr-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
}

int runTool(const std::string& script, const std::string& arguments) {
    const std::string command =
        std::string("'") + KR_PYTHON + "' '" + KR_TOOLS_DIR + "/" + script + "' " + arguments;
    // On POSIX this is a wait status: exit code 1 comes back as 256, while 0 still means success.
    return std::system(command.c_str());
}

bool writeTinyModel(const std::filesystem::path& folder, const std::string& arguments) {
    return runTool("make_tiny_model.py", "--out '" + folder.string() + "' " + arguments) == 0;
}

} // namespace kr::test
