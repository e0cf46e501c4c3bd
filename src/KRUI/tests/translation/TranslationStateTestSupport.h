#pragma once

#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "FakeTranslationBackend.h"
#include "KRCore/UserDefaults.h"
#include "KRTranslation/TranslationService.h"
#include "KRTranslation/TranslationSettings.h"
#include "library/LibraryViewModel.h"
#include "translation/LiveTranslationSink.h"
#include "translation/LiveTranslationState.h"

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
    defaults->set(translation::TranslationSettings::enabledKey, true);
    return std::make_unique<translation::TranslationSettings>(defaults, true);
}

// A sink whose stored session and recording flag a test sets, and which keeps
// what it was handed.
class ScriptedSink final : public ui::LiveTranslationSink {
public:
    void beginRecording() override {
        ++begun;
        recording = true;
    }
    bool isRecording() const override { return recording; }
    std::optional<Session> storedSession() const override {
        ++lookups;
        return stored;
    }
    void transcriptTranslated(const QString& text) override { transcripts << text; }
    void briefingTranslated(const QString& text) override { briefings << text; }

    bool recording = false;
    std::optional<Session> stored;
    int begun = 0;
    mutable int lookups = 0;
    QStringList transcripts;
    QStringList briefings;
};

// The live session sink as the recording session drives it: the first snapshot
// makes a pending session in the library, later ones update it, and a refined
// translation is held while recording and written into the pending session
// afterwards.
class LibrarySink final : public ui::LiveTranslationSink {
public:
    LibrarySink(ui::LibraryViewModel& library, ui::LiveTranslationState& live)
        : library_(library), live_(&live) {}

    void beginRecording() override {
        pendingBriefings.clear();
        held.reset();
        recording = true;
    }
    bool isRecording() const override { return recording; }
    std::optional<Session> storedSession() const override {
        if (!live_ || !live_->pendingSessionID())
            return std::nullopt;
        return library_.session(*live_->pendingSessionID());
    }
    void transcriptTranslated(const QString& text) override {
        if (text.isEmpty())
            return;
        if (recording) {
            held = text;
            return;
        }
        write(text);
    }
    void briefingTranslated(const QString& text) override {
        if (!live_ || !live_->pendingSessionID() || text.isEmpty())
            return;
        library_.saveTranslatedBriefing(*live_->pendingSessionID(), QStringLiteral("auto"), text,
                                        live_->insight().isRefined());
    }

    // A snapshot of the running recording.
    void advance(const QString& transcript, const std::vector<double>& starts, double duration) {
        if (!live_->pendingSessionID()) {
            live_->setPendingSessionID(library_.add(transcript, QStringLiteral("rec.wav"),
                                                    Date{1000}, duration, starts, {}, std::nullopt,
                                                    QStringLiteral("en"), true));
        } else {
            library_.updateRecording(*live_->pendingSessionID(), transcript, starts, duration,
                                     QStringLiteral("en"));
        }
        if (held && !recording)
            write(*std::exchange(held, std::nullopt));
    }
    // The final snapshot of a stopped recording.
    void end(const QString& transcript, const std::vector<double>& starts, double duration) {
        recording = false;
        advance(transcript, starts, duration);
    }

    bool recording = false;
    TextMap pendingBriefings;
    std::optional<QString> held;

private:
    void write(const QString& text) {
        if (!live_->pendingSessionID())
            return;
        const auto& model = live_->transcript();
        library_.saveTranscriptTranslation(*live_->pendingSessionID(), model.source().identifier(),
                                           model.target().identifier(), text, model.isRefined());
    }

    ui::LibraryViewModel& library_;
    QPointer<ui::LiveTranslationState> live_;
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
