#pragma once

#include "KRPersistence/Session.h"
#include "KRPersistence/SessionStoring.h"
#include "KRTestSupport.h"
#include "library/LibraryViewModel.h"

#include <QFuture>
#include <QUuid>
#include <optional>

namespace kr::test {

// Lets the library's store calls and writes handed over so far run, and what
// became of them settle into it; false when that takes past the limit.
inline bool settleLibrary(ui::LibraryViewModel& library) {
    QFuture<void> settled = library.settled();
    return processEventsUntil([&] { return settled.isFinished(); });
}

// The library's store once what the library handed over is in it.
inline SessionStoring& settledStore(ui::LibraryViewModel& library) {
    settleLibrary(library);
    return library.store();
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
