// The Apertium backend: its pipeline reading and stream format, and real
// translations with the Debian pair apertium-eng-spa.
#include "ApertiumPipeline.h"
#include "AwaitTask.h"
#include "KRCore/Cancellation.h"
#include "KRTestSupport.h"
#include "KRTranslation/ApertiumBackend.h"
#include "KRTranslation/TranslationDriver.h"
#include "KRTranslation/TranslationError.h"
#include "KRTranslation/TranslationService.h"
#include "TranslationTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::translation;
using kr::test::awaitTask;
using kr::test::lang;
using kr::test::processEventsUntil;
using namespace std::chrono_literals;

namespace {

const QString systemModes = QStringLiteral("/usr/share/apertium/modes");

// Needs both the program on the PATH and the mode file, since either can be installed without the
// other.
bool englishSpanishInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("apertium")).isEmpty() &&
           QFileInfo::exists(systemModes + QStringLiteral("/eng-spa.mode"));
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would run on.
#define REQUIRE_ENGLISH_SPANISH()                                                                  \
    if (!englishSpanishInstalled())                                                                \
    GTEST_SKIP() << "apertium and apertium-eng-spa are not installed (scripts/setup installs "     \
                    "them)"

// Waits for the task and returns the code of the TranslationError it ends with. Other exceptions
// pass through to the test.
TranslationError::Code errorCode(QCoro::Task<QString>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const TranslationError& e) {
        return e.code();
    }
    // Without an error the test is failed here, so the code returned below cannot make a
    // comparison with programFailed pass unnoticed.
    ADD_FAILURE() << "no error";
    return TranslationError::Code::programFailed;
}

} // namespace

TEST(ApertiumPipeline, ReadsAPipelineIntoArgumentLists) {
    const auto stages = ApertiumPipeline::parseStages(
        QStringLiteral("lt-proc -z '/usr/share/a b/x.bin' | apertium-tagger -z -g $2 '/p/x.prob' "
                       "| lt-proc -z $1 '/p/gen.bin'"));
    // The quoted path stays one argument despite its space and loses its quotes. The placeholder
    // $2 disappears, leaving four arguments in the second stage, and $1 becomes -n in the third.
    ASSERT_TRUE(stages);
    ASSERT_EQ(stages->size(), 3u);
    EXPECT_EQ((*stages)[0], (QStringList{QStringLiteral("lt-proc"), QStringLiteral("-z"),
                                         QStringLiteral("/usr/share/a b/x.bin")}));
    EXPECT_EQ((*stages)[1], (QStringList{QStringLiteral("apertium-tagger"), QStringLiteral("-z"),
                                         QStringLiteral("-g"), QStringLiteral("/p/x.prob")}));
    EXPECT_EQ((*stages)[2], (QStringList{QStringLiteral("lt-proc"), QStringLiteral("-z"),
                                         QStringLiteral("-n"), QStringLiteral("/p/gen.bin")}));
}

TEST(ApertiumPipeline, RefusesAnythingAShellWouldInterpret) {
    // Besides shell operators, substitutions and double quotes, this covers placeholders other
    // than $1 and $2, program names with a path, and pipelines with an empty stage, such as the
    // empty text or a trailing bar.
    const char* refused[] = {
        "lt-proc x; rm -rf /tmp/y",
        "lt-proc $(whoami)",
        "lt-proc `id`",
        "lt-proc x > /tmp/out",
        "lt-proc x && true",
        "lt-proc \"x\"",
        "lt-proc $3",
        "lt-proc $HOME",
        "/usr/bin/lt-proc x",
        "../lt-proc x",
        "lt-proc x | | lt-proc y",
        "lt-proc 'unclosed",
        "",
        "lt-proc x |",
    };
    for (const char* text : refused)
        EXPECT_FALSE(ApertiumPipeline::parseStages(QString::fromUtf8(text))) << text;
}

TEST(ApertiumPipeline, StreamFormatKeepsEveryCharacter) {
    const QString text =
        QStringLiteral("Price: $5 [draft] a/b ^x$ @y <z> {w} back\\slash ~ tilde\ttab\r\nline\n\n"
                       "naïve 漢字 👍");
    const QByteArray stream = ApertiumPipeline::deformat(text);
    // Special characters are escaped, line breaks are format blanks.
    EXPECT_TRUE(stream.contains("\\$5 \\[draft\\] a\\/b"));
    // Each line break gets a blank of its own, so the empty line between two paragraphs comes back
    // as exactly two breaks.
    EXPECT_TRUE(stream.contains("[\n][\n]"));
    EXPECT_EQ(ApertiumPipeline::reformat(stream), text);
    // The length is given because the data has a zero byte inside, at which QByteArray would
    // otherwise stop. The 16 bytes are 15 written ones and the literal's closing zero. Both zeros
    // and the empty blank vanish, and only the bracketed line break remains.
    EXPECT_EQ(ApertiumPipeline::reformat(QByteArray("Hola[][\n]\0mundo", 16)),
              QStringLiteral("Hola\nmundo"));
}

TEST(ApertiumBackend, TableNamesPackagesForSupportedLanguagesOnly) {
    for (const auto& pair : ApertiumBackend::pairs()) {
        EXPECT_TRUE(TranslationLanguage(pair.source).isSupported()) << pair.mode.toStdString();
        EXPECT_TRUE(TranslationLanguage(pair.target).isSupported()) << pair.mode.toStdString();
        EXPECT_TRUE(pair.package.startsWith(QStringLiteral("apertium-")));
    }
    // Mode names follow no single scheme: one uses three-letter codes, the other two-letter codes
    // with a region, so they have to come from the table and cannot be built from the language
    // identifiers.
    EXPECT_EQ(ApertiumBackend::pairFor(lang("en"), lang("es"))->mode, QStringLiteral("eng-spa"));
    EXPECT_EQ(ApertiumBackend::pairFor(lang("es"), lang("pt-BR"))->mode,
              QStringLiteral("es-pt_BR"));
    EXPECT_FALSE(ApertiumBackend::pairFor(lang("en"), lang("fr")));
}

TEST(ApertiumBackend, PairsWithoutTheirModeAreOnlySupported) {
    // An empty modes folder makes the result independent of what this computer has installed.
    // English to Spanish is in the table and so is supported, English to French is not, and
    // translating fails for a pair that is merely supported.
    QTemporaryDir empty;
    ApertiumBackend backend(ApertiumBackend::Options{empty.path()});
    EXPECT_EQ(backend.availability(lang("en"), lang("es")), PairAvailability::supported);
    EXPECT_EQ(backend.availability(lang("en"), lang("fr")), PairAvailability::unsupported);
    EXPECT_FALSE(backend.isUsable());
    EXPECT_EQ(errorCode(backend.translate(QStringLiteral("Hello."), lang("en"), lang("es"), {})),
              TranslationError::Code::unsupportedLanguagePairing);
}

TEST(ApertiumBackend, TranslatesEnglishToSpanishKeepingParagraphs) {
    REQUIRE_ENGLISH_SPANISH();
    TranslationService service({std::make_shared<ApertiumBackend>()});
    EXPECT_EQ(service.availability(lang("en"), lang("es")), PairAvailability::installed);
    // Equal languages are no pair to install, even though translate would accept them and return
    // the text.
    EXPECT_EQ(service.availability(lang("en"), lang("en")), PairAvailability::unsupported);
    EXPECT_TRUE(service.isUsable());

    TranslationModel model(lang("en"), lang("es"), false);
    // The shared pointer has a deleter that does nothing, because the service lives on the stack.
    // Service and model are declared before the driver and are therefore destroyed after it, which
    // the driver's pointers to them need.
    TranslationDriver driver(
        &model, std::shared_ptr<TranslationService>(&service, [](TranslationService*) {}));
    // Nothing here calls translate: setting the text is what makes the driver start a pass, and
    // the result arrives while events are processed.
    model.setSourceText(QStringLiteral("Good morning.\n\nThe meeting starts now."));
    ASSERT_TRUE(processEventsUntil([&] { return model.isFullyTranslated(); }, 60000));
    const QStringList paragraphs = model.translatedText().split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 2) << model.translatedText().toStdString();
    EXPECT_EQ(paragraphs[0], QStringLiteral("Buenos días."));
    EXPECT_TRUE(paragraphs[1].contains(QStringLiteral("reunión"))) << paragraphs[1].toStdString();
    EXPECT_FALSE(model.error());
}

TEST(ApertiumBackend, UnsupportedPairSetsTheErrorAndLeavesTheTranslationEmpty) {
    REQUIRE_ENGLISH_SPANISH();
    auto service = std::make_shared<TranslationService>(
        std::vector<std::shared_ptr<TranslationBackend>>{std::make_shared<ApertiumBackend>()});
    TranslationModel model(lang("en"), lang("ja"), false);
    TranslationDriver driver(&model, service);
    model.setSourceText(QStringLiteral("Good morning."));
    // The error arrives through the event loop like a translation would. The checks after it make
    // sure that no partial text is left and that the model no longer counts as translating.
    ASSERT_TRUE(processEventsUntil([&] { return model.error().has_value(); }));
    EXPECT_TRUE(model.translatedText().isEmpty());
    EXPECT_TRUE(model.error()->contains(QStringLiteral("English → Japanese")));
    EXPECT_FALSE(model.isTranslating());
}

TEST(ApertiumBackend, RequestsInARowEachGetTheirOwnAnswer) {
    REQUIRE_ENGLISH_SPANISH();
    ApertiumBackend backend;
    const QStringList texts{QStringLiteral("Good morning."), QStringLiteral("The dog is big."),
                            QStringLiteral("Price: $5 <z> {w} x\\y"), QStringLiteral("Thank you."),
                            QStringLiteral("I have a cat.")};
    // Sized before the loop and not changed afterwards, because each running coroutine holds a
    // reference to its element and growth would move them.
    std::vector<QString> answers(texts.size());
    int done = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The lambda captures nothing: its closure is gone at the end of this statement while the
        // coroutine may still be suspended. All it needs comes in as parameters, the text by value
        // and the rest as references to locals declared outside the loop.
        [](ApertiumBackend& b, QString text, QString& out, int& count) -> QCoro::Task<void> {
            auto translating = b.translate(text, lang("en"), lang("es"), {});
            out = co_await std::move(translating);
            ++count;
        }(backend, texts[i], answers[i], done);
    }
    ASSERT_TRUE(processEventsUntil([&] { return done == texts.size(); }, 60000));
    EXPECT_EQ(answers[0].trimmed(), QStringLiteral("Buenos días."));
    EXPECT_TRUE(answers[1].contains(QStringLiteral("perro")));
    // The characters that the stream format escapes must come out of the real programs as they
    // went in.
    EXPECT_TRUE(answers[2].contains(QStringLiteral("$5 <z> {w} x\\y"))) << answers[2].toStdString();
    EXPECT_TRUE(answers[3].contains(QStringLiteral("Gracias")));
    EXPECT_EQ(answers[4].trimmed(), QStringLiteral("Tengo un gato."));
    // All five requests went through one pipeline, which is why their answers have to be told
    // apart at all.
    EXPECT_EQ(backend.runningPipelineCount(), 1);
}

TEST(ApertiumBackend, StoppedRequestLeavesTheStreamInStep) {
    REQUIRE_ENGLISH_SPANISH();
    ApertiumBackend backend;
    std::stop_source stop;
    auto stopped = backend.translate(QStringLiteral("The meeting starts now."), lang("en"),
                                     lang("es"), stop.get_token());
    // Started before the first request is stopped, so both are under way together on the same
    // language pair.
    auto next = backend.translate(QStringLiteral("Good morning."), lang("en"), lang("es"), {});
    // The timer can fire only once awaitTask processes events, so the stop comes after both
    // requests have been made.
    QTimer::singleShot(0, [&] { stop.request_stop(); });
    EXPECT_THROW(awaitTask(std::move(stopped)), CancellationError);
    // The stopped request's answer must be dropped, not handed on: a stream out of step would give
    // this request the sentence about the meeting.
    EXPECT_EQ(awaitTask(std::move(next)).trimmed(), QStringLiteral("Buenos días."));
}

TEST(ApertiumBackend, IdlePipelineStopsAndStartsAgain) {
    REQUIRE_ENGLISH_SPANISH();
    // The second option is the time a pipeline may stay idle, short here so that the test can see
    // it stop.
    ApertiumBackend backend(ApertiumBackend::Options{systemModes, 50ms});
    EXPECT_EQ(
        awaitTask(backend.translate(QStringLiteral("Good morning."), lang("en"), lang("es"), {}))
            .trimmed(),
        QStringLiteral("Buenos días."));
    EXPECT_EQ(backend.runningPipelineCount(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return backend.runningPipelineCount() == 0; }));
    // No restart is asked for; a request that finds no running pipeline has to start one.
    EXPECT_EQ(awaitTask(backend.translate(QStringLiteral("The house is red."), lang("en"),
                                          lang("es"), {}))
                  .trimmed(),
              QStringLiteral("La casa es roja."));
}

TEST(ApertiumBackend, RequestWithoutAnAnswerInTimeFails) {
    REQUIRE_ENGLISH_SPANISH();
    // Starting the programs alone takes longer than this allows.
    ApertiumBackend backend(ApertiumBackend::Options{systemModes, 60s, 1ms});
    EXPECT_EQ(errorCode(backend.translate(QStringLiteral("Hi."), lang("en"), lang("es"), {})),
              TranslationError::Code::timedOut);
    // A pipeline that missed its time is not kept, so a late answer cannot be taken for that of a
    // later request.
    EXPECT_EQ(backend.runningPipelineCount(), 0);
}

TEST(ApertiumBackend, UnreadablePipelineRunsTheWholeCommandPerRequest) {
    REQUIRE_ENGLISH_SPANISH();
    // A mode file whose pipeline quotes with double quotes: the shell-free
    // reader refuses it, so each request runs the translation command.
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("modes")));
    QFile original(systemModes + QStringLiteral("/eng-spa.mode"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray mode = original.readAll();
    // To a shell both kinds of quotes mean the same for these plain paths, so the command still
    // works, while parseStages refuses the double ones.
    mode.replace('\'', '"');
    QFile copy(data.filePath(QStringLiteral("modes/eng-spa.mode")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(mode);
    // Closing writes out the buffered bytes, so the pipeline below reads a complete file.
    copy.close();

    ApertiumPipeline pipeline(data.filePath(QStringLiteral("modes/eng-spa.mode")),
                              QStringLiteral("eng-spa"), 60s, 30s);
    // Two paragraphs show that the line breaks survive on this route as well.
    EXPECT_EQ(
        awaitTask(pipeline.translate(QStringLiteral("Good morning.\n\nThe house is red."), {}))
            .trimmed(),
        QStringLiteral("Buenos días.\n\nLa casa es roja."));
    // The pipeline has switched to one command per request, so no program is left running once the
    // answer is there.
    EXPECT_TRUE(pipeline.isOneShot());
    EXPECT_FALSE(pipeline.isRunning());
}
