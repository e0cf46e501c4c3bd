#pragma once

#include <optional>
#include <utility>

namespace kr::ui {

// A one-entry cache of a derived value that a view computes while it draws
// (paragraph formatting, time labels, translation columns): asked with the
// same input it returns the stored output; asked with a different one it
// computes, stores and returns the new output, dropping the old. Plain storage:
// filling it notifies nobody. Not thread-safe; a view owns one per value.
template <typename Input, typename Output>
class Memo {
public:
    Memo() = default;

    template <typename Compute>
    const Output& output(const Input& input, Compute&& compute) {
        if (!last_ || !(last_->first == input))
            last_.emplace(input, std::forward<Compute>(compute)(input));
        return last_->second;
    }

    const std::optional<std::pair<Input, Output>>& last() const { return last_; }

private:
    std::optional<std::pair<Input, Output>> last_;
};

} // namespace kr::ui
