#include "RecordingKeepAwake.h"

namespace kr::test {

void RecordingKeepAwake::begin() {
    std::lock_guard lock(log_->mutex);
    if (held_)
        return;
    ++log_->begins;
    refused_ = log_->refused;
    if (refused_)
        return;
    held_ = true;
    log_->held = true;
}

void RecordingKeepAwake::end() {
    std::lock_guard lock(log_->mutex);
    if (!held_)
        return;
    held_ = false;
    log_->held = false;
    ++log_->ends;
}

kr::session::KeepAwake::Factory RecordingKeepAwake::factory(std::shared_ptr<Log> log) {
    return [log](Kind kind, const QString&) -> std::unique_ptr<kr::session::KeepAwake> {
        {
            std::lock_guard lock(log->mutex);
            log->made.push_back(kind);
        }
        return std::make_unique<RecordingKeepAwake>(kind, log);
    };
}

} // namespace kr::test
