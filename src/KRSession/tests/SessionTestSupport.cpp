/*
 * Passes the two timings and the fixture's recordings folder to the shared build; unnamed
 * configuration fields keep their defaults.
 */
#include "SessionTestSupport.h"

namespace kr::test {

SessionFixture::Session& SessionFixture::make(double stallThreshold, double snapshotInterval) {
    return build(Session::Configuration{.snapshotInterval = snapshotInterval,
                                        .recordingsDirectory = recordingsDir,
                                        .stallThreshold = stallThreshold});
}

} // namespace kr::test
