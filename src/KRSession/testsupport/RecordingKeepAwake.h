#pragma once

#include "KRSession/KeepAwake.h"

#include <memory>
#include <mutex>
#include <vector>

namespace kr::test {

// A keep-awake that only records: its kind, whether it is held, and how often
// it was begun.
class RecordingKeepAwake final : public kr::session::KeepAwake {
public:
    struct Log {
        std::mutex mutex;
        std::vector<Kind> made;
        int begins = 0;
        int ends = 0;
        bool held = false;
        // The system refuses to keep the computer awake.
        bool refused = false;
    };
    RecordingKeepAwake(Kind kind, std::shared_ptr<Log> log) : kind_(kind), log_(std::move(log)) {}
    void begin() override;
    void end() override;
    bool isHeld() const override { return held_; }
    Kind kind() const override { return kind_; }
    bool keepsComputerAwake() const override { return held_ && !refused_; }
    static Factory factory(std::shared_ptr<Log> log);

private:
    Kind kind_;
    std::shared_ptr<Log> log_;
    bool held_ = false;
    bool refused_ = false;
};

} // namespace kr::test
