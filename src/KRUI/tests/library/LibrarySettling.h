#pragma once

#include "KRCore/Identifiers.h"
#include "KRPersistence/Session.h"
#include "KRPersistence/SessionStoring.h"
#include "KRTestSupport.h"
#include "library/LibraryViewModel.h"

#include <QFileInfo>
#include <QFuture>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

namespace kr::test {

// Lets the library's store calls and writes handed over so far run, and what
// became of them settle into it; false when that takes past the limit.
inline bool settleLibrary(ui::LibraryViewModel& library) {
    QFuture<void> settled = library.settled();
    return processEventsUntil([&] { return settled.isFinished(); });
}

// The library's store behind its back, each call run on the library's store
// actor after what was handed over before it, and waited for.
class SettledStore {
public:
    explicit SettledStore(session::SessionLibrary& library) : library_(library) {}
    template <typename Call>
    auto run(Call call) {
        auto done = library_.onStore(std::move(call));
        processEventsUntil([&] { return done.isFinished(); });
        return done.result();
    }
    void save(const Session& record) {
        run([record](SessionStoring& store) {
            store.save(record);
            return 0;
        });
    }
    std::optional<Session> session(const QUuid& id) {
        return run([id](SessionStoring& store) { return store.session(id); });
    }
    void deleteSession(const QUuid& id) {
        run([id](SessionStoring& store) {
            store.deleteSession(id);
            return 0;
        });
    }

private:
    session::SessionLibrary& library_;
};

// The library's store once what the library handed over is in it.
inline SettledStore settledStore(ui::LibraryViewModel& library) {
    settleLibrary(library);
    return SettledStore(library.sessionLibrary());
}

// A new session in the library, made outside a recording (a pending one as
// an earlier run's recording would be): stored, listed before the first older
// row and, when not pending, selected.
inline QUuid addSession(ui::LibraryViewModel& library, const QString& transcript,
                        const std::optional<QString>& audioPath, Date startedAt, double duration,
                        const std::vector<double>& paragraphStarts, const TextMap& briefings,
                        const std::optional<QString>& detectedType,
                        const std::optional<QString>& spokenLanguage, bool pending) {
    const QUuid id = newUuid();
    library.sessionLibrary().add(Session{
        .id = id,
        .date = startedAt,
        .title = ui::LibraryViewModel::defaultTitle(startedAt),
        .transcript = transcript,
        .audioFileName = audioPath ? std::optional(QFileInfo(*audioPath).fileName()) : std::nullopt,
        .duration = duration,
        .paragraphStarts = paragraphStarts,
        .isPending = pending,
        .briefings = briefings,
        .detectedType = detectedType,
        .spokenLanguage = spokenLanguage});
    if (!pending) {
        library.setSelection(id);
        library.setSelectedIDs({id});
    }
    return id;
}

// A recording's later snapshot, as a change of its record: transcript,
// paragraphs and length, and the spoken language only when one is given.
inline void updateRecording(ui::LibraryViewModel& library, const QUuid& id,
                            const QString& transcript, const std::vector<double>& paragraphStarts,
                            double duration, const std::optional<QString>& spokenLanguage) {
    library.sessionLibrary().change(id, [=](Session& record) {
        record.transcript = transcript;
        record.paragraphStarts = paragraphStarts;
        record.duration = duration;
        if (spokenLanguage)
            record.spokenLanguage = spokenLanguage;
        return true;
    });
}

// The record as the library has it: from memory, else read on its store's
// actor after the changes handed over before.
inline std::optional<Session> readSession(ui::LibraryViewModel& library, const QUuid& id) {
    QFuture<std::optional<Session>> reading = library.read(id);
    if (!processEventsUntil([&] { return reading.isFinished(); }))
        return std::nullopt;
    return reading.result();
}

} // namespace kr::test
