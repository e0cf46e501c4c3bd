#pragma once

#include "KRNeural/Error.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kr::neural {

// The whole of a small model file (a config or an index); a file that cannot be
// opened is a NeuralError naming it.
inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw NeuralError("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace kr::neural
