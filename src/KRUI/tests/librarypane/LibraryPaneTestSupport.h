#pragma once

#include "../library/LibrarySettling.h"
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRInference/EngineCoordinator.h"
#include "KRPersistence/SessionStoring.h"
#include "KRTestSupport.h"
#include "KRUI/InsightViewModel.h"
#include "library/LibraryBriefingState.h"
#include "library/LibraryViewModel.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace kr::test {

// A store in memory that keeps every record it was asked to write, in order,
// and can be told to refuse writes.
class LoggedStore final : public SessionStoring {
public:
    std::vector<Session> load() override {
        std::vector<Session> out = records;
        std::stable_sort(out.begin(), out.end(), [](const Session& a, const Session& b) {
            return a.date.secondsSinceReference > b.date.secondsSinceReference;
        });
        return out;
    }
    void save(const Session& session) override {
        if (failWrites) {
            setLastWriteError(StoreWriteError::notWritten);
            return;
        }
        writes.push_back(session);
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const Session& s) { return s.id == session.id; });
        if (it != records.end())
            *it = session;
        else
            records.push_back(session);
        setLastWriteError(std::nullopt);
    }
    void deleteSession(const QUuid& id) override {
        std::erase_if(records, [&](const Session& s) { return s.id == id; });
        setLastWriteError(std::nullopt);
    }

    // The writes of one session, in order.
    std::vector<Session> writesOf(const QUuid& id) const {
        std::vector<Session> out;
        for (const Session& s : writes)
            if (s.id == id)
                out.push_back(s);
        return out;
    }

    std::vector<Session> records;
    std::vector<Session> writes;
    bool failWrites = false;
};

inline Session storedSession(const QUuid& id, double date, const QString& title,
                             const QString& transcript, std::optional<QString> audio = {},
                             double duration = 0) {
    return Session{.id = id,
                   .date = Date{date},
                   .title = title,
                   .transcript = transcript,
                   .audioFileName = std::move(audio),
                   .duration = duration};
}

// The fake engine as a slow local model: a title request is answered at once,
// a classification says "meeting", and every section streams its text over
// several ticks of the fake clock, so a draft runs until the test moves time on.
inline void scriptSlowModel(FakeInferenceEngine& engine, const QString& title) {
    engine.setResponder([title](const FakeInferenceEngine::Request& request) {
        if (request.system.contains(QStringLiteral("concise titles")))
            return FakeInferenceEngine::Reply::text(title);
        if (request.system.contains(QStringLiteral("classify")))
            return FakeInferenceEngine::Reply::text(QStringLiteral("meeting"));
        FakeInferenceEngine::Reply reply;
        reply.pieces = {{QStringLiteral("The team"), 1}, {QStringLiteral(" agreed."), 4}};
        return reply;
    });
}

// Drives the fake clock until the condition holds.
inline bool driveUntil(FakeInferenceEngine& engine, const std::function<bool()>& done,
                       int maxTicks = 600) {
    for (int i = 0; i < maxTicks; ++i) {
        settle();
        if (done())
            return true;
        engine.advance(1);
    }
    // The engine's answers come from its own thread; on a loaded machine a
    // request can start after the fake clock has run its ticks (and its
    // pieces are due only ticks after its start), so keep the clock going
    // while waiting in real time too.
    QElapsedTimer waited;
    waited.start();
    settle();
    while (!done() && waited.elapsed() < 10000) {
        QThread::msleep(5);
        engine.advance(1);
        settle();
    }
    return done();
}

} // namespace kr::test
