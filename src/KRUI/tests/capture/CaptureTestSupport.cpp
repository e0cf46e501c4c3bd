/*
 * Builds the capture model under test with fixed window and refine lengths and the caller's stall
 * and snapshot timings, then hands it the fixture's speech model lookup before a test can start
 * recording.
 */
#include "CaptureTestSupport.h"

namespace kr::test {

ui::CaptureViewModel& CaptureFixture::make(double stallThreshold, double snapshotInterval) {
    ui::CaptureViewModel& made =
        build(kr::session::RecordingSession::Configuration{.windowSeconds = 5,
                                                           .refineSeconds = 15,
                                                           .snapshotInterval = snapshotInterval,
                                                           .recordingsDirectory = recordingsDir,
                                                           .stallThreshold = stallThreshold});
    made.setSpeechModel(speechModel);
    return made;
}

} // namespace kr::test
