/*
 * Shared support for the library tests: it builds session records, writes small audio files and
 * opens session stores inside a temporary folder. A `LibraryFolders` object owns that folder and
 * derives the store, session and recording paths from it, so stores opened from one object work on
 * the same files. The folder goes when the object is destroyed, so it has to outlive the stores
 * and view models made from it.
 */
#pragma once

#include "CountingStore.h"
#include "KRCore/Futures.h"
#include "KRPersistence/FileSessionStore.h"
#include "KRPersistence/ModelContainer.h"
#include "KRPersistence/ObjectSessionStore.h"
#include "KRTestSupport.h"
#include "LibrarySettling.h"
#include "library/LibraryViewModel.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <vector>

namespace kr::test {

constexpr double day = 86'400;

// A session with the given identity and everything else empty or absent.
inline Session record(const QUuid& id, double date, const QString& title = QStringLiteral("T"),
                      const QString& transcript = QString(),
                      std::optional<QString> audioFileName = std::nullopt) {
    return Session{.id = id,
                   .date = Date{date},
                   .title = title,
                   .transcript = transcript,
                   .audioFileName = std::move(audioFileName)};
}

inline std::vector<QUuid> idsOf(const std::vector<SessionSummary>& rows) {
    std::vector<QUuid> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

// A real recording: a 16 kHz mono float WAV file holding a short tone.
inline bool writeWav(const QString& path, double seconds = 0.25) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The fraction of a frame is cut off: 0.25 seconds gives 4000 frames, and so 16000 bytes of
    // samples at four bytes each.
    const quint32 frames = static_cast<quint32>(seconds * 16000);
    QByteArray bytes;
    const auto u32 = [&](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    };
    const auto u16 = [&](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&le), 2);
    };
    bytes.append("RIFF");
    // A RIFF size leaves out its own eight-byte header. The 36 is 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header, so 4000 frames give 16036.
    u32(36 + frames * 4);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(16000);
    u32(16000 * 4);
    u16(4);
    u16(32);
    bytes.append("data");
    u32(frames * 4);
    for (quint32 i = 0; i < frames; ++i) {
        const float v = static_cast<float>(0.2 * std::sin(2 * M_PI * 440.0 * i / 16000.0));
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The folders of one library on disk.
class LibraryFolders {
public:
    QString storeFile() const { return tmp_.path() + "/Store/KestrelRoom.store"; }
    QString sessions() const { return tmp_.path() + "/Sessions"; }
    QString recordings() const { return tmp_.path() + "/Recordings"; }
    QString recording(const QString& name) const { return recordings() + '/' + name; }
    ui::LibraryViewModel::StoreLocations locations() const {
        // The Store folder has to exist before anyone opens a file in it, so asking for the
        // locations creates it.
        QDir().mkpath(tmp_.path() + "/Store");
        return {storeFile(), sessions(), recordings()};
    }

    std::unique_ptr<SessionStoring> objectStore() const {
        QDir().mkpath(tmp_.path() + "/Store");
        SessionModelContainer container(storeFile(), false);
        return std::make_unique<ObjectSessionStore>(container, recordings(),
                                                    QStringLiteral("local"), sessions());
    }
    std::unique_ptr<SessionStoring> fileStore() const {
        return std::make_unique<FileSessionStore>(sessions(), recordings());
    }

private:
    QTemporaryDir tmp_;
};

} // namespace kr::test
