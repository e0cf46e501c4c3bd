/*
 * Supplies the system's keep-awake object, which forwards its calls to a SleepAssertion that it
 * owns.
 */
#include "KRSession/KeepAwake.h"

namespace kr::session {

KeepAwake::~KeepAwake() = default;

namespace {

class SystemKeepAwake final : public KeepAwake {
public:
    SystemKeepAwake(Kind kind, const QString& reason) : assertion_(kind, reason) {}
    void begin() override { assertion_.begin(); }
    void end() override { assertion_.end(); }
    bool isHeld() const override { return assertion_.isHeld(); }
    Kind kind() const override { return assertion_.kind(); }
    bool keepsComputerAwake() const override { return assertion_.keepsComputerAwake(); }

private:
    SleepAssertion assertion_;
};

} // namespace

// RecordingSession falls back on this factory when its environment brings none. Making the object
// does not call begin(); the holder does that.
KeepAwake::Factory KeepAwake::system() {
    return [](Kind kind, const QString& reason) -> std::unique_ptr<KeepAwake> {
        return std::make_unique<SystemKeepAwake>(kind, reason);
    };
}

} // namespace kr::session
