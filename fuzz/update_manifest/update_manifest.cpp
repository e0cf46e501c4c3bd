// The release manifest the update check fetches: an UpdateManifestError or
// releases whose every address is https and every date valid.
#include "FuzzSupport.h"
#include "updates/UpdateManifest.h"

using namespace kr::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const UpdateManifest m = UpdateManifest::decode(kr::fuzz::bytes(data, size));
        kr::fuzz::expectWithinNesting(kr::fuzz::text(data, size),
                                      "a manifest nested too deep was read");
        for (const UpdateRelease& r : m.releases) {
            kr::fuzz::expect(r.url.scheme() == QStringLiteral("https"),
                             "a release address that is not https");
            kr::fuzz::expect(r.buildDate.isValid(), "a release without a valid date");
        }
    } catch (const UpdateManifestError&) {
    }
    return 0;
}
