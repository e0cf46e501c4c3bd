// Every build marks the briefings its local engine drafts: with no key of its
// own configured, generation and the detector both use the build's watermark
// key, and a change of the setting moves both.
#include "AwaitTask.h"
#include "KRInference/TranscriptBriefer.h"
#include "KRInferenceLocal/LocalInferenceEngine.h"
#include "KRInferenceLocal/ModelTokenEncoder.h"
#include "KRMarks/AIMarkDetection.h"
#include "KRMarks/MarkKeys.h"
#include "KRTestSupport.h"
#include "LocalTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;

namespace {

// No key file at all, not even the user's: what a build from the README has.
class BuildDefaults {
public:
    BuildDefaults() : saved_(MarkKeys::files()) { MarkKeys::setFiles({}); }
    ~BuildDefaults() { MarkKeys::setFiles(saved_); }
    BuildDefaults(const BuildDefaults&) = delete;
    BuildDefaults& operator=(const BuildDefaults&) = delete;

private:
    MarkKeys::Files saved_;
};

// A meeting briefing as the application drafts it: each section one request
// of the briefing writer to the engine, keyed by the setting in force.
QString drafted(const std::filesystem::path& model) {
    LocalInferenceEngine::Options options;
    options.threads = 1;
    options.seed = 7;
    auto engine = std::make_shared<LocalInferenceEngine>(model, TextWatermark::current(), options);
    const QString transcript = QStringLiteral(
        "Good afternoon. The budget grew by ten percent. Anna sends the table by Friday. "
        "We open two roles in April. The launch slips if hiring is late.");
    const TranscriptBriefer briefer(engine, TranscriptBriefer::outputLanguage("en", transcript));
    QStringList sections;
    for (BriefingSection section : {BriefingSection::summary, BriefingSection::actionItems,
                                    BriefingSection::decisions, BriefingSection::risks})
        sections << kr::test::awaitTask(briefer.brief(transcript, section));
    return sections.join(QStringLiteral("\n\n"));
}

} // namespace

TEST(DefaultWatermark, TheLocalEnginesBriefingIsFoundWithTheBuildsKeyAndNotAfterAChange) {
    const BuildDefaults defaults;
    ASSERT_EQ(TextWatermark::current().key, MarkKeys::buildWatermarkKey());
    kr::test::ScratchFolder folder;
    const auto model = folder.path() / "insight";
    // The head favours letters, so the text encodes back to the tokens drawn.
    ASSERT_TRUE(kr::test::writeTinyModel(model, "--seed 3 --tied 0 --letters 1"));
    const auto encoder = ModelTokenEncoder::loadFromFolder(model);

    const QString text = drafted(model);
    const auto found = AIMarkDetection::watermark(text, encoder);
    RecordProperty("z_build_key", found.z);
    RecordProperty("counted", std::to_string(found.counted));
    EXPECT_EQ(found.verdict, AIMarkDetection::Verdict::found)
        << "z " << found.z << ", " << found.counted << " tokens counted";
    EXPECT_GE(std::stod(found.z), 4.0);

    // The user's mark-keys file changes the setting: the old text no longer
    // scores, and a briefing drafted now carries the new key.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MarkKeys.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("watermark-key 0x13572468\n");
    file.close();
    MarkKeys::Files changed;
    changed.userKeys = path.toStdString();
    MarkKeys::setFiles(changed);
    ASSERT_EQ(TextWatermark::current().key, 0x13572468u);

    const auto old = AIMarkDetection::watermark(text, encoder);
    RecordProperty("z_changed_key", old.z);
    EXPECT_LT(std::stod(old.z), 4.0);
    EXPECT_NE(old.verdict, AIMarkDetection::Verdict::found);

    const auto redrafted = AIMarkDetection::watermark(drafted(model), encoder);
    EXPECT_EQ(redrafted.verdict, AIMarkDetection::Verdict::found) << "z " << redrafted.z;
}
