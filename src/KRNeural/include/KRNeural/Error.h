#pragma once

#include <stdexcept>
#include <string>

namespace kr::neural {

// Every failure of the runtime that a caller can act on: unreadable or corrupt
// model files, unsupported configurations, invalid requests. The message names
// the file or tensor at fault so that a broken model folder can be diagnosed
// from a log line.
class NeuralError : public std::runtime_error {
public:
    explicit NeuralError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kr::neural
