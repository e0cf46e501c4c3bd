#pragma once

#include "../library/LibrarySettling.h"
#include "../library/LibraryTestSupport.h"
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "FakeTranslationBackend.h"
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationSettings.h"
#include "library/LibraryViewModel.h"
#include "translation/LiveTranslationState.h"

#include <KRSession/PendingSession.h>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kr::test {

inline TranslationLanguage lang(const char* identifier) {
    return TranslationLanguage(QString::fromUtf8(identifier));
}

// What the fake local model makes of the numbered parts of a refine request:
// each part in lower case behind a "~", so a refined text is told from the
// system translation (upper case) at a glance.
inline FakeInferenceEngine::Reply refineReply(const FakeInferenceEngine::Request& request) {
    static const QRegularExpression part(QStringLiteral("\\[\\[(\\d+)\\]\\]\\n([^\\n]*)"));
    QStringList out;
    auto it = part.globalMatch(request.user);
    while (it.hasNext()) {
        const auto m = it.next();
        out << QStringLiteral("[[%1]]\n~%2").arg(m.captured(1), m.captured(2).toLower());
    }
    return FakeInferenceEngine::Reply::text(out.join(u'\n'));
}

// The translation service over the scriptable backend: the system translation
// of a text is the text in upper case, and a text in automatic mode reads as
// English.
struct FakeService {
    std::shared_ptr<FakeTranslationBackend> backend = std::make_shared<FakeTranslationBackend>();
    std::shared_ptr<translation::TranslationService> service;

    FakeService() {
        backend->setResponder([](const QString& text, const TranslationLanguage&,
                                 const TranslationLanguage&) { return text.toUpper(); });
        service = std::make_shared<translation::TranslationService>(
            std::vector<std::shared_ptr<translation::TranslationBackend>>{backend},
            [](const QString&) { return std::optional<QString>(QStringLiteral("en")); });
    }
};

// Translation switched on, on a computer that can translate.
inline std::unique_ptr<translation::TranslationSettings> activeSettings() {
    auto defaults = std::make_shared<UserDefaults>();
    defaults->set(settings::translationEnabled.key(), true);
    return std::make_unique<translation::TranslationSettings>(defaults, true);
}

// The pending session of a library of its own: it holds the record a test
// gives it (as an earlier run leaves one) and keeps each translation it was
// handed for storing.
class ScriptedPending {
public:
    ScriptedPending() : library_(folders_.objectStore(), Date{100}) {
        QObject::connect(&pending(), &session::PendingSession::recordChanged,
                         [this](const Session& r, std::uint64_t) { note(r); });
    }
    ScriptedPending(const ScriptedPending&) = delete;
    ScriptedPending& operator=(const ScriptedPending&) = delete;

    session::PendingSession& pending() { return library_.pending(); }
    // The pending record, as the pending session would have it from the store.
    void hold(std::optional<Session> record) {
        if (record)
            record->isPending = true;
        last_ = record ? *record : Session{};
        pending().restore(std::move(record));
    }
    // A recording is running, with the record held.
    void record(Session record) {
        pending().recordingStarted();
        hold(std::move(record));
    }

    QStringList transcripts;
    QStringList briefings;

private:
    void note(const Session& r) {
        if (r.translatedTranscript && r.translatedTranscript != last_.translatedTranscript)
            transcripts << *r.translatedTranscript;
        const auto now = r.translatedBriefings.find(QStringLiteral("auto"));
        const auto before = last_.translatedBriefings.find(QStringLiteral("auto"));
        if (now != r.translatedBriefings.end() &&
            (before == last_.translatedBriefings.end() || before->second != now->second))
            briefings << now->second;
        last_ = r;
    }

    LibraryFolders folders_;
    ui::LibraryViewModel library_;
    Session last_;
};

// Runs the end-of-recording polls without waiting: each pause is queued, and
// the test lets them pass one at a time or all at once.
class ManualScheduler {
public:
    ui::LiveTranslationState::Scheduler scheduler() {
        return [this](std::chrono::milliseconds, std::function<void()> wake) {
            ++naps;
            pending.push_back(std::move(wake));
        };
    }
    // Wakes the sleeper; beforeEach runs before every wake.
    void runAll(const std::function<void()>& beforeEach = {}) {
        while (!pending.empty()) {
            auto wake = std::move(pending.front());
            pending.pop_front();
            if (beforeEach)
                beforeEach();
            wake();
        }
    }

    std::deque<std::function<void()>> pending;
    int naps = 0;
};

} // namespace kr::test
