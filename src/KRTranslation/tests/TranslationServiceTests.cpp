// Routing in the translation service and the driver that keeps a model
// translated, against scripted backends.
#include "AwaitTask.h"
#include "FakeTranslationBackend.h"
#include "KRTestSupport.h"
#include "KRTranslation/TranslationDriver.h"
#include "KRTranslation/TranslationService.h"
#include "TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::FakeTranslationBackend;
using kr::test::lang;
using kr::test::processEventsUntil;
using namespace std::chrono_literals;

namespace {

// A pair-table backend (only English to Spanish installed, French to Spanish
// installable) in front of one that translates anything.
struct TwoBackends {
    // Held by shared pointers because the service list needs its own share while the tests go on
    // scripting the same objects and reading their recorded calls.
    std::shared_ptr<FakeTranslationBackend> pairs = std::make_shared<FakeTranslationBackend>();
    std::shared_ptr<FakeTranslationBackend> model = std::make_shared<FakeTranslationBackend>();
    // The answer of the scripted language detector. Tests change it between calls; no value means
    // the language was not recognised.
    std::optional<QString> detected;
    std::shared_ptr<TranslationService> service;

    // With withModel false the second backend is still built and scripted but is not in the
    // service's list, so a pair the table lacks has nowhere else to go.
    explicit TwoBackends(bool withModel = true) {
        // Holds for each pair without an entry of its own, so English to Japanese is unsupported
        // here while the two entries below override it.
        pairs->setDefaultAvailability(PairAvailability::unsupported);
        pairs->setAvailability(QStringLiteral("en"), QStringLiteral("es"),
                               PairAvailability::installed);
        pairs->setAvailability(QStringLiteral("fr"), QStringLiteral("es"),
                               PairAvailability::supported);
        // The prefix shows in the result itself which backend answered, so tests can check routing
        // from the returned text alone.
        pairs->setResponder(
            [](const QString& t, const TranslationLanguage&, const TranslationLanguage&) {
                return QStringLiteral("pair:") + t.trimmed();
            });
        // Without this, a text whose language was not recognised could not be handed over with its
        // source still automatic.
        model->setTakesUnknownSource(true);
        model->setTranslationEngine(TranslationEngine::languageModel);
        model->setResponder(
            [](const QString& t, const TranslationLanguage&, const TranslationLanguage&) {
                return QStringLiteral("model:") + t.trimmed();
            });
        // Order matters: the service takes the first backend that has a pair, so the pair table
        // wins for English to Spanish although the model could do it too.
        std::vector<std::shared_ptr<TranslationBackend>> list{pairs};
        if (withModel)
            list.push_back(model);
        // The detector reads the field at the time of each call, so a test may set it after
        // construction. It captures this, so the struct must not be copied or moved while the
        // service is in use: the lambda would go on reading the old object.
        service = std::make_shared<TranslationService>(std::move(list),
                                                       [this](const QString&) { return detected; });
    }
};

// Runs the task to its end and gives the code of the TranslationError it throws; another exception
// type would pass through to the test. When nothing is thrown the failure is recorded first, so
// the value returned at the end cannot make a test pass by matching the expected code.
TranslationError::Code serviceErrorCode(QCoro::Task<QString>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const TranslationError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no error";
    return TranslationError::Code::programFailed;
}

} // namespace

TEST(TranslationService, RoutesEachPairToTheFirstBackendThatHasIt) {
    TwoBackends b;
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral("Hi"), lang("en"), lang("es"))),
              QStringLiteral("pair:Hi"));
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral("Hi"), lang("en"), lang("ja"))),
              QStringLiteral("model:Hi"));
    // Exactly one call shows that the first translation, which the pair table could do, never
    // touched the model.
    ASSERT_EQ(b.model->calls().size(), 1u);
    EXPECT_EQ(b.model->calls()[0].source, lang("en"));
}

TEST(TranslationService, AutomaticSourceIsDetectedFirst) {
    TwoBackends b;
    // The detector gives a regional code, and the backend must receive the plain en of the list,
    // or the lookup of the installed pair would miss.
    b.detected = QStringLiteral("en-US");
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral("Hi"), TranslationLanguage::automatic(),
                                             lang("es"))),
              QStringLiteral("pair:Hi"));
    EXPECT_EQ(b.pairs->calls().back().source, lang("en"));

    // Already in the target language: the text is its own translation.
    b.detected = QStringLiteral("es");
    // Source and target are both es, so no backend is asked. The prefix is missing from the
    // result, and the surrounding spaces are gone: " Hola " becomes "Hola".
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral(" Hola "),
                                             TranslationLanguage::automatic(), lang("es"))),
              QStringLiteral("Hola"));

    // Not recognised: only a backend that takes an unknown source can help.
    b.detected.reset();
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral("Hi"), TranslationLanguage::automatic(),
                                             lang("es"))),
              QStringLiteral("model:Hi"));
    EXPECT_TRUE(b.model->calls().back().source.isAuto());
    // Counts over all three translations: only the first went to the pair table, not the text
    // already in Spanish and not the unrecognised one.
    EXPECT_EQ(b.pairs->calls().size(), 1u);
}

TEST(TranslationService, UnsupportedPairsFailAndPassNothingThrough) {
    TwoBackends b(false);
    try {
        // The catch below needs the error object itself, because the languages it carries are
        // checked along with its code; serviceErrorCode would keep only the code.
        awaitTask(b.service->translate(QStringLiteral("Hi"), lang("en"), lang("ja")));
        ADD_FAILURE() << "translated an unsupported pair";
    } catch (const TranslationError& e) {
        EXPECT_EQ(e.code(), TranslationError::Code::unsupportedLanguagePairing);
        EXPECT_EQ(e.source(), lang("en"));
        EXPECT_EQ(e.target(), lang("ja"));
    }
    // English to Spanish is installed, but with an unknown source and no model in the list no
    // backend can take the text, so it fails with the same code as a missing pair.
    b.detected.reset();
    EXPECT_EQ(serviceErrorCode(b.service->translate(QStringLiteral("Hi"),
                                                    TranslationLanguage::automatic(), lang("es"))),
              TranslationError::Code::unsupportedLanguagePairing);
}

TEST(TranslationService, IdentifiersOutsideTheListNeverReachABackend) {
    TwoBackends b;
    // The service compares identifiers exactly: "EN" is refused although "en" is in the list, and
    // an empty identifier, which other tests use as a source, is not accepted as a target. The
    // model is in the list and would translate anything, so the refusal has to come from the
    // service before routing.
    const struct {
        const char* source;
        const char* target;
    } cases[] = {{"en", "xx"}, {"../../etc/passwd", "es"}, {"en", "EN"}, {"en", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(serviceErrorCode(
                      b.service->translate(QStringLiteral("Hi"), lang(c.source), lang(c.target))),
                  TranslationError::Code::unsupportedLanguagePairing)
            << c.source << " " << c.target;
        // The query has to agree with translate, so that a pair reported as available is not one
        // that is refused afterwards.
        EXPECT_EQ(b.service->availability(lang(c.source), lang(c.target)),
                  PairAvailability::unsupported);
    }
    EXPECT_TRUE(b.pairs->calls().empty());
    EXPECT_TRUE(b.model->calls().empty());
}

TEST(TranslationService, AvailabilityIsTheBestOfTheBackends) {
    TwoBackends withoutModel(false);
    // An empty source asks whether anything can translate into the target. For es the answer is
    // installed, since en to es is installed and beats fr to es, which is only installable; for ja
    // there is no pair at all. A language into itself counts as unsupported.
    const struct {
        const char* source;
        const char* target;
        PairAvailability expected;
    } cases[] = {
        {"en", "es", PairAvailability::installed},   {"fr", "es", PairAvailability::supported},
        {"en", "ja", PairAvailability::unsupported}, {"en", "en", PairAvailability::unsupported},
        {"", "es", PairAvailability::installed},     {"", "ja", PairAvailability::unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutModel.service->availability(lang(c.source), lang(c.target)), c.expected)
            << c.source << ">" << c.target;
    EXPECT_TRUE(withoutModel.service->isUsable());

    TwoBackends withModel;
    // The pair the table lacks is now installed through the model, yet ja to ja stays unsupported
    // although the model takes any languages.
    EXPECT_EQ(withModel.service->availability(lang("en"), lang("ja")), PairAvailability::installed);
    EXPECT_EQ(withModel.service->availability(lang("ja"), lang("ja")),
              PairAvailability::unsupported);

    // With no backends at all there is nothing to route to, so the service reports itself
    // unusable.
    TranslationService none({});
    EXPECT_FALSE(none.isUsable());
}

TEST(TranslationService, SaysWhatTranslatesAPair) {
    using E = TranslationEngine;
    TwoBackends withModel;
    TwoBackends withoutModel(false);
    // The engine is named only for a pair that can be translated now. French to Spanish is merely
    // installable in the table, so without the model there is no engine. With an empty source the
    // model is named when present, ahead of the table, and the pair package otherwise.
    const struct {
        const char* source;
        const char* target;
        std::optional<E> withModel;
        std::optional<E> withoutModel;
    } cases[] = {
        {"en", "es", E::pairPackage, E::pairPackage}, {"en", "ar", E::languageModel, std::nullopt},
        {"fr", "es", E::languageModel, std::nullopt}, // installable, but the model has it now
        {"", "es", E::languageModel, E::pairPackage}, {"en", "en", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withModel.service->engineFor(lang(c.source), lang(c.target)), c.withModel)
            << c.source << ">" << c.target;
        EXPECT_EQ(withoutModel.service->engineFor(lang(c.source), lang(c.target)), c.withoutModel)
            << c.source << ">" << c.target;
    }
}

TEST(TranslationService, AnswersAreTrimmedAndEmptyOnesFail) {
    TwoBackends b;
    // Replaces the usual responder, which trims, with one that returns raw whitespace, so the
    // trimming seen in the result must be done by the service.
    b.pairs->setResponder(
        [](const QString& t, const TranslationLanguage&, const TranslationLanguage&) {
            return t == u"empty" ? QStringLiteral(" \n ") : QStringLiteral("\n\n  Hola.  \n");
        });
    EXPECT_EQ(awaitTask(b.service->translate(QStringLiteral("Hello."), lang("en"), lang("es"))),
              QStringLiteral("Hola."));
    // The answer " \n " is empty once trimmed, and that is reported as an error instead of being
    // returned as an empty translation.
    EXPECT_EQ(
        serviceErrorCode(b.service->translate(QStringLiteral("empty"), lang("en"), lang("es"))),
        TranslationError::Code::emptyAnswer);
    // This text has no words, so the failure is about the input: the responder would have answered
    // "Hola." if it had been asked.
    EXPECT_EQ(
        serviceErrorCode(b.service->translate(QStringLiteral(" ... !? "), lang("en"), lang("es"))),
        TranslationError::Code::nothingToTranslate);
}

TEST(TranslationService, BatchAnswersCarryTheirIdentifiers) {
    TwoBackends b;
    // The middle item has no words. It must still come back under its own identifier with its text
    // unchanged, or the paragraph after it could not be told apart from a missing one.
    const auto responses =
        awaitTask(b.service->translateBatch({{QStringLiteral("One."), QStringLiteral("0")},
                                             {QStringLiteral("..."), QStringLiteral("1")},
                                             {QStringLiteral("Two."), QStringLiteral("2")}},
                                            lang("en"), lang("es")));
    ASSERT_EQ(responses.size(), 3u);
    const QStringList placed = TranslationDriver::placeResponses(responses, 3);
    EXPECT_EQ(placed, (QStringList{QStringLiteral("pair:One."), QStringLiteral("..."),
                                   QStringLiteral("pair:Two.")}));
    // The items travel together in a single batch call, not one call for each.
    ASSERT_EQ(b.pairs->calls().size(), 1u);
    EXPECT_TRUE(b.pairs->calls()[0].batch);
}

TEST(TranslationDriver, BatchAnswersArePlacedByIdentifier) {
    // Three slots, so valid identifiers are 0, 1 and 2 in plain digits. Dropped are the missing
    // and empty ones, "-1", "x", "3" as one past the end, "+1" although a number parser may read
    // it as 1, and the twenty-digit number that overflows.
    const std::vector<BatchResponse> responses{
        {QStringLiteral("2"), QStringLiteral("c")},
        {QStringLiteral("0"), QStringLiteral("a")},
        {std::nullopt, QStringLiteral("lost")},
        {QStringLiteral("-1"), QStringLiteral("neg")},
        {QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("3"), QStringLiteral("out")},
        {QStringLiteral("+1"), QStringLiteral("plus")},
        {QStringLiteral(""), QStringLiteral("e")},
        {QStringLiteral("0"), QStringLiteral("a2")},
        {QStringLiteral("99999999999999999999"), QStringLiteral("big")},
    };
    // Slot 0 holds "a2" because the later of two answers with the same identifier wins. Slot 1 got
    // no valid answer and stays empty, which lets a caller tell that it has nothing to place
    // there.
    EXPECT_EQ(TranslationDriver::placeResponses(responses, 3),
              (QStringList{QStringLiteral("a2"), QString(), QStringLiteral("c")}));
}

TEST(TranslationDriver, TranslatesAWholeTextWhenItChanges) {
    TwoBackends b;
    TranslationModel model(lang("en"), lang("es"), false);
    // The driver gets a plain pointer to the model, so the model is declared first: locals are
    // destroyed in reverse order, and the driver goes before the model it points to.
    TranslationDriver driver(&model, b.service);
    model.setSourceText(QStringLiteral("Good morning."));
    ASSERT_TRUE(processEventsUntil([&] { return model.isFullyTranslated(); }));
    EXPECT_EQ(model.translatedText(), QStringLiteral("pair:Good morning."));
    EXPECT_FALSE(model.isTranslating());
    // Setting the text once must lead to one pass; writing the translation back into the model
    // must not start another.
    EXPECT_EQ(driver.passesStarted(), 1);
}

TEST(TranslationDriver, NothingPendingStartsNoPass) {
    TwoBackends b;
    TranslationModel model(lang("en"), lang("es"), false);
    TranslationDriver driver(&model, b.service);
    model.setTarget(lang("fr")); // a revision with an empty text
    // The event loop gets two turns so that a queued start would have run by now; checking at once
    // could see zero passes merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.passesStarted(), 0);
    EXPECT_FALSE(model.isTranslating());
}

TEST(TranslationDriver, UnsupportedPairShowsAnErrorAndWritesNothing) {
    TwoBackends b(false);
    TranslationModel model(lang("en"), lang("ja"), false);
    TranslationDriver driver(&model, b.service);
    model.setSourceText(QStringLiteral("Good morning."));
    // The error is the signal to wait for, because a failed text never becomes fully translated.
    ASSERT_TRUE(processEventsUntil([&] { return model.error().has_value(); }));
    EXPECT_TRUE(model.translatedText().isEmpty());
    EXPECT_FALSE(model.isTranslating());
    EXPECT_FALSE(model.isFullyTranslated());
    // A missing pair gets a message of its own that names both languages, not the general one with
    // the error's description in brackets.
    EXPECT_EQ(*model.error(), QStringLiteral("English → Japanese can't be translated on this "
                                             "computer. To add the pair, choose Manage Languages… "
                                             "in Settings ▸ Transcription."));
}

TEST(TranslationDriver, APairInstalledWhileItWaitsIsTranslatedWithoutAChange) {
    // French to Spanish is not installed; the text waits with its error.
    TwoBackends b(false);
    // Two models share one service. Only the first one's pair gets installed later, so the second
    // shows what a notification does for a pair that is still missing.
    TranslationModel whole(lang("fr"), lang("es"), false);
    TranslationModel other(lang("en"), lang("ja"), false);
    TranslationDriver driver(&whole, b.service);
    TranslationDriver untouched(&other, b.service);
    whole.setSourceText(QStringLiteral("Bonjour."));
    other.setSourceText(QStringLiteral("Good morning."));
    ASSERT_TRUE(processEventsUntil([&] { return whole.error() && other.error(); }));
    EXPECT_EQ(driver.passesStarted(), 1);

    // Nothing looks again on its own.
    b.pairs->setAvailability(QStringLiteral("fr"), QStringLiteral("es"),
                             PairAvailability::installed);
    // Several turns of the event loop, so that a retry started by the changed availability alone
    // would show up in the count.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(driver.passesStarted(), 1);

    // The language manager says the pairs changed: the waiting text goes
    // again, with the model unchanged.
    b.service->notifyPairsChanged();
    ASSERT_TRUE(processEventsUntil([&] { return whole.isFullyTranslated(); }));
    EXPECT_EQ(whole.translatedText(), QStringLiteral("pair:Bonjour."));
    EXPECT_FALSE(whole.error().has_value());
    EXPECT_EQ(driver.passesStarted(), 2);
    // A pair still missing fails again, and says so again.
    ASSERT_TRUE(processEventsUntil([&] { return untouched.passesStarted() == 2; }));
    // The counter goes up when a pass starts, and the error of the first pass may be what the
    // model showed until then. Waiting for the pass to end makes the checks below about the second
    // result.
    ASSERT_TRUE(processEventsUntil([&] { return !other.isTranslating(); }));
    EXPECT_TRUE(other.error().has_value());
    EXPECT_TRUE(other.translatedText().isEmpty());
}

TEST(TranslationDriver, AGoneDriverHearsNoMoreOfThePairs) {
    TwoBackends b;
    {
        TranslationModel model(lang("en"), lang("es"), false);
        // Driver and model both end with this block while the service lives on, so the
        // notification below must not reach either of them.
        TranslationDriver driver(&model, b.service);
    }
    b.service->notifyPairsChanged();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(b.pairs->calls().empty());
}

TEST(TranslationDriver, OtherFailuresCarryTheirDescription) {
    TwoBackends b;
    // Fails for whatever text is sent, with a code that is not about the language pair, to reach
    // the general message.
    b.pairs->setFailure(
        [](const QString&) { return TranslationError(TranslationError::Code::programFailed); });
    TranslationModel model(lang("en"), lang("es"), false);
    TranslationTexts texts;
    TranslationDriver driver(&model, b.service, texts);
    model.setSourceText(QStringLiteral("Good morning."));
    ASSERT_TRUE(processEventsUntil([&] { return model.error().has_value(); }));
    // The general advice comes first and the description of the error follows in brackets.
    EXPECT_EQ(*model.error(), QStringLiteral("Couldn't translate. The language pair may need to be "
                                             "downloaded: choose Manage Languages… in Settings ▸ "
                                             "Transcription. (The translation program couldn't "
                                             "run.)"));
}

TEST(TranslationDriver, TextWithoutWordsStandsForItself) {
    TwoBackends b;
    TranslationModel model(lang("en"), lang("es"), false);
    TranslationDriver driver(&model, b.service);
    model.setSourceText(QStringLiteral("…?!"));
    ASSERT_TRUE(processEventsUntil([&] { return model.isFullyTranslated(); }));
    // Asked directly, the service fails such text with nothingToTranslate. The driver must not
    // show that as an error: the source is taken over as the translation and the model counts as
    // finished.
    EXPECT_EQ(model.translatedText(), QStringLiteral("…?!"));
    EXPECT_TRUE(b.pairs->calls().empty());
}

TEST(TranslationDriver, OnePassAtATimeAndStalePassesAreStopped) {
    TwoBackends b;
    // The delays keep a pass open long enough for the target to change while it runs.
    b.pairs->setDelay([](int, const QString&) { return 40ms; });
    b.model->setDelay([](int, const QString&) { return 40ms; });
    TranslationModel model(lang("en"), lang("es"), false);
    TranslationDriver driver(&model, b.service);
    model.setSourceText(QStringLiteral("First text."));
    // The pass has to be running before the target changes; otherwise the driver could start just
    // once, for the new target, and nothing would be stopped.
    ASSERT_TRUE(processEventsUntil([&] { return model.isTranslating(); }));
    // A new target while the pass runs: the running pass is stopped and a new
    // one translates for the new target.
    model.setTarget(lang("ja"));
    ASSERT_TRUE(processEventsUntil([&] { return model.isFullyTranslated(); }));
    EXPECT_EQ(model.translatedText(), QStringLiteral("model:First text."));
    // One active call at most in each backend, 1 + 1 = 2. A higher sum would mean that calls
    // overlapped within a backend.
    EXPECT_EQ(b.pairs->maxActiveCount() + b.model->maxActiveCount(), 2);
    ASSERT_EQ(b.pairs->calls().size(), 1u);
    EXPECT_TRUE(b.pairs->calls()[0].cancelled);
    EXPECT_FALSE(model.isTranslating());
}

TEST(TranslationDriver, ParagraphPassesGoAsOneBatch) {
    TwoBackends b;
    // Batch answers come back in reverse order and the one for "1", the second paragraph, loses
    // its identifier, so placing by position would put texts in the wrong paragraphs.
    b.pairs->setBatchReversed(true);
    b.pairs->setBatchDroppedIdentifiers({QStringLiteral("1")});
    TranslationModel model(lang("en"), lang("es"), true);
    TranslationDriver driver(&model, b.service);
    const QString text = QStringLiteral("One.\n\nTwo.\n\nThree.");
    // The offsets are the ends of the first two paragraphs: "One." fills 0 to 3, so its break
    // starts at 4; "Two." fills 6 to 9, so the next starts at 10.
    model.setLiveSource(text, text.size(), {4, 10});
    ASSERT_TRUE(processEventsUntil([&] { return model.isFullyTranslated(); }));
    ASSERT_EQ(model.translatedText(), QStringLiteral("pair:One.\n\npair:Two.\n\npair:Three."));
    model.retranslateWholeInBackground();
    // The count covers the whole test, calls for the live text included, so the batch sent by the
    // retranslation is the fourth.
    ASSERT_TRUE(processEventsUntil([&] { return b.pairs->calls().size() == 4; }));
    // A call is recorded before its answer has been placed, so the text is compared only once the
    // pass has ended.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isTranslating(); }));
    EXPECT_TRUE(b.pairs->calls().back().batch);
    // The answer without its identifier keeps the earlier translation.
    EXPECT_EQ(model.translatedText(), QStringLiteral("pair:One.\n\npair:Two.\n\npair:Three."));
    EXPECT_TRUE(model.isParagraphAligned());
}

TEST(TranslationDriver, InactiveOrGoneDriversLeaveNothingRunning) {
    TwoBackends b;
    b.pairs->setDelay([](int, const QString&) { return 30ms; });
    TranslationModel model(lang("en"), lang("es"), false);
    {
        TranslationDriver driver(&model, b.service);
        // Switched off before the text arrives, so the driver has something pending that it must
        // leave alone until it is switched on again.
        driver.setActive(false);
        model.setSourceText(QStringLiteral("Hello."));
        QCoreApplication::processEvents();
        EXPECT_EQ(driver.passesStarted(), 0);
        // Activating is enough to pick up the waiting text; the model does not change again.
        driver.setActive(true);
        ASSERT_TRUE(processEventsUntil([&] { return model.isTranslating(); }));
    }
    // The driver went away mid-pass: its pass is abandoned, not left running.
    ASSERT_TRUE(processEventsUntil([&] { return !model.isTranslating(); }));
    // An abandoned pass leaves no trace: neither a late translation nor an error is written to the
    // model, which outlives the driver here.
    EXPECT_TRUE(model.translatedText().isEmpty());
    EXPECT_FALSE(model.error());
}
