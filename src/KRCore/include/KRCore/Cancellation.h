#pragma once

#include <exception>
#include <stop_token>

namespace kr {

// Thrown where a long computation notices, between steps, that it was asked to
// stop. Callers that started the work catch it and treat it as "no result".
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const std::stop_token& token) {
    if (token.stop_requested())
        throw CancellationError();
}

} // namespace kr
