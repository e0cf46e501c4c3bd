#include "CaptureTestSupport.h"

namespace kr::test {

ui::CaptureViewModel& CaptureFixture::make(double stallThreshold, double snapshotInterval) {
    ui::CaptureViewModel::Environment env;
    env.speechModel = speechModel;
    return build(kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                              .refineSeconds = 15,
                                                              .snapshotInterval = snapshotInterval,
                                                              .recordingsDirectory = recordingsDir,
                                                              .stallThreshold = stallThreshold},
                 std::move(env));
}

} // namespace kr::test
