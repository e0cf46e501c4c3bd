#pragma once

// What the benchmarks of the library share: its size from the command line,
// the folder it lives in, and its sessions.

#include <KRCore/Identifiers.h>
#include <KRPersistence/Models.h>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace kr::bench {

// The number of sessions: the first argument, at least 100; 10,000 without
// one.
inline int librarySize(int argc, char** argv) {
    return argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
}

// A private folder for the library and the paths in it of the object store's
// file and of the recordings' and sessions' folders.
struct LibraryFolder {
    QTemporaryDir dir;
    QString store() const { return dir.path() + "/KestrelRoom.store"; }
    QString recordings() const { return dir.path() + "/Recordings"; }
    QString sessions() const { return dir.path() + "/Sessions"; }
};

// Session i of the library: a finished half-hour meeting, ten minutes after
// session i - 1, with `transcript` and `marks`, in Recently Deleted from
// `deletedAt` when it has one.
inline std::shared_ptr<Meeting> librarySession(int i, const QString& transcript,
                                               std::vector<double> marks,
                                               std::optional<Date> deletedAt = std::nullopt) {
    return std::make_shared<Meeting>(
        newUuid(), QStringLiteral("Session %1").arg(i), Date{700'000'000.0 + i * 600.0},
        std::nullopt, 1800.0, Vertical::corporate, std::nullopt,
        QStringLiteral("rec-%1.wav").arg(i), MeetingStatus::complete, transcript, std::move(marks),
        deletedAt, false, std::nullopt, std::nullopt, std::nullopt, TextMap(), false, FlagMap(),
        QStringLiteral("meeting"), QStringLiteral("en"));
}

} // namespace kr::bench
