#pragma once

// Scratch folders and the project's model generators, for every test that
// needs a real model file: the runtime's own tests and those of the modules
// that run a model (the local engine, the briefing views).

#include <filesystem>
#include <string>

namespace kr::test {

// A fresh folder under the system temp folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to the file `name` in the folder.
    void write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Runs tools/<script> with the system Python (and NumPy) and gives its exit
// status; `arguments` is passed as written, quoted by the caller.
int runTool(const std::string& script, const std::string& arguments);

// Writes a tiny random-weight chat model into `folder` with
// tools/make_tiny_model.py; `arguments` chooses the variant. True when the
// generator succeeded.
bool writeTinyModel(const std::filesystem::path& folder, const std::string& arguments = {});

} // namespace kr::test
