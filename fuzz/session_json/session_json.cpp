// A session file of the JSON sessions folder: decoding ends in a
// DecodingError or in a record that round-trips, and the folder's reader
// takes the file or skips it; a file nested deeper than the limit is skipped
// as such, whatever else it holds.
#include "FuzzSupport.h"
#include "KRCore/JsonNesting.h"
#include "KRPersistence/Coding.h"
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/Session.h"

#include <cstddef>
#include <string_view>

using kr::Session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file = kr::fuzz::bytes(data, size);
    try {
        const Session s = Session::fromJsonBytes(file);
        // What was accepted is written as it was read.
        const Session again = Session::fromJsonBytes(s.toJsonBytes());
        kr::fuzz::expect(again == s, "an accepted session that does not round-trip");
    } catch (const kr::DecodingError&) {
    }
    const QString folder = kr::fuzz::freshScratchFolder(QStringLiteral("Sessions"));
    kr::fuzz::writeScratch(QStringLiteral("Sessions/6F9619FF-8B86-D011-B42D-00C04FC964FF.json"),
                           file);
    kr::FileSessionStore store(folder, folder + QStringLiteral("/Recordings"));
    const auto sessions = store.load();
    kr::fuzz::expect(sessions.size() + store.skippedFiles().size() == 1,
                     "the file is neither read nor skipped");
    const bool deep = kr::json_nesting::nestsDeeperThan(
        std::string_view(file.constData(), static_cast<std::size_t>(file.size())));
    const bool skippedAsDeep =
        !store.skippedFiles().empty() &&
        store.skippedFiles().front().problem == kr::SessionFileProblem::nestedTooDeep;
    kr::fuzz::expect(deep == skippedAsDeep, "a file nested too deep that is not skipped as such");
    (void)store.summaries();
    return 0;
}
