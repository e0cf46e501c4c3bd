// An exported PDF keeps both AI marks readable: the briefing the local engine
// wrote (watermarked) is found in the page text, a typed one is not.
#include "AwaitTask.h"
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRInference/EngineCoordinator.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRInferenceLocal/ModelTokenEncoder.h"
#include "KRMarks/AIMarkDetection.h"
#include "KRUI/InsightViewModel.h"
#include "MarkKeysTestSupport.h"
#include "TinyModels.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// A briefing drafted by the local engine with the watermark of the configured
// key. The model's head favours letters, so that its text reads back from the
// page as the tokens it drew; a random head writes stray bytes that no text
// extraction returns.
QString draftedBriefing(const std::filesystem::path& model, const QString& transcript) {
    LocalInferenceEngine::Options options;
    options.threads = 1;
    options.seed = 11;
    auto engine = std::make_shared<LocalInferenceEngine>(model, TextWatermark::current(), options);
    EngineCoordinator coordinator(engine);
    InsightViewModel drafts(engine, 40000);
    drafts.setCoordinator(&coordinator);
    drafts.setSectionsProvider([](RecordingType) {
        return std::vector<BriefingSection>{BriefingSection::summary, BriefingSection::keyPoints};
    });
    auto generation = drafts.generate(transcript, RecordingType::other, "en");
    kr::test::awaitTask(std::move(generation));
    EXPECT_FALSE(drafts.error()) << drafts.error().value_or(QString()).toStdString();
    return drafts.output();
}

} // namespace

TEST(ExportedMarks, TheLocalEnginesBriefingIsFoundInThePdfAndATypedOneIsNot) {
    kr::test::ScopedMarkKeys keys; // a statement key and a watermark key
    kr::test::ScratchFolder folder;
    const auto model = folder.path() / "insight";
    ASSERT_TRUE(kr::test::writeTinyModel(model, "--seed 3 --tied 0 --letters 1"));
    const auto encoder = ModelTokenEncoder::loadFromFolder(model);

    auto document = kr::test::planningMeeting();
    document.translatedTranscript.reset();
    const QString drafted = draftedBriefing(model, document.transcript);
    ASSERT_FALSE(drafted.isEmpty());

    struct Case {
        const char* name;
        QString briefing;
        AIMarkDetection::Verdict expected;
    };
    const std::vector<Case> cases = {
        {"drafted by the local engine", drafted, AIMarkDetection::Verdict::found},
        {"typed by hand", *kr::test::planningMeeting().briefing,
         AIMarkDetection::Verdict::notFound},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document.briefing = c.briefing;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        kr::test::ScriptedUser user;
        auto job = TranscriptExportWriter::writePDF(document, kr::test::everything(), 13,
                                                    kr::test::printedSecondary(), QSizeF(612, 792),
                                                    path, user.interaction().showAlert);
        ASSERT_EQ(kr::test::run(std::move(job)), TranscriptExportWriter::PDFOutcome::written);

        const auto statement = PDFMark::verify(kr::test::readFile(path));
        ASSERT_TRUE(statement.has_value());
        EXPECT_TRUE(statement->isValid);
        EXPECT_EQ(statement->content, PDFMark::Content::briefingWithTranscript);

        // The detector reads the page text as a reader of the file would.
        const QString text = AIMarkDetection::pdfText(kr::test::pdfText(path));
        const auto result = AIMarkDetection::watermark(text, encoder);
        EXPECT_EQ(result.scored, "briefing") << "only the briefing section is scored";
        EXPECT_EQ(result.verdict, c.expected)
            << "z " << result.z << ", " << result.counted << " tokens counted";
    }
}
