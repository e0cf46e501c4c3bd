/*
 * Checks the wording the settings pages show and the summary of a recordings folder. The label
 * cases run over tables or whole lists of choices, so both the choices and their texts are pinned.
 * The folder cases build real files in a temporary directory, measure it, and compare count, bytes
 * and text.
 */
#include "KRCore/Messages.h"
#include "settings/RecordingsSummary.h"
#include "settings/SettingsLabels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// ASSERT_TRUE needs a function that returns void and leaves only this helper, so after a failed
// open the calling test runs on. The file is closed when it goes out of scope, so its full size is
// on disk at return.
void writeFile(const QString& path, qint64 bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(QByteArray(bytes, 'x'));
}

} // namespace

TEST(SettingsLabels, SilenceChoicesAndTheirLabels) {
    EXPECT_EQ(SettingsLabels::silenceChoices(),
              (std::vector<double>{0, 30, 60, 120, 300, 600, 1800}));
    struct Case {
        double seconds;
        const char* label;
    };
    // Values are cut down, not rounded: 59.9 gives 59 seconds, and 90 gives 1 minute although it
    // is one and a half.
    const Case cases[] = {
        {30, "30 seconds"},  {60, "1 minute"},     {120, "2 minutes"}, {300, "5 minutes"},
        {600, "10 minutes"}, {1800, "30 minutes"}, {1, "1 second"},    {59.9, "59 seconds"},
        {90, "1 minute"},    {0, "0 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsLabels::silenceLabel(c.seconds), c.label) << c.seconds;
}

TEST(SettingsLabels, OnlyTheDefaultBodySizeSaysSo) {
    EXPECT_EQ(SettingsLabels::bodySizes(), (std::vector<double>{9, 10, 11, 12, 13, 14, 16, 18}));
    QStringList labels;
    for (double size : SettingsLabels::bodySizes())
        labels << SettingsLabels::bodySizeLabel(size);
    EXPECT_EQ(labels, (QStringList{"9 pt", "10 pt", "11 pt", "12 pt", "13 pt (Default)", "14 pt",
                                   "16 pt", "18 pt"}));
    // Rounding 12.7 would give 13 and could bring in the default mark; cutting gives a plain 12.
    EXPECT_EQ(SettingsLabels::bodySizeLabel(12.7), "12 pt");
}

TEST(SettingsLabels, RefreshIntervalAndSymbols) {
    EXPECT_EQ(SettingsLabels::refreshIntervalLabel(10.9),
              "Translation refresh interval: 10 seconds");
    EXPECT_EQ(SettingsLabels::refreshIntervalLabel(1), "Translation refresh interval: 1 second");
    QStringList symbols;
    for (auto tab : SettingsTab::allCases())
        symbols << SettingsLabels::symbol(tab);
    EXPECT_EQ(symbols, (QStringList{"captions.bubble", "mic", "doc.text", "square.and.arrow.up",
                                    "hand.raised", "info.circle"}));
}

TEST(SettingsLabels, CountedMessagesTakeTheLanguagesPluralForm) {
    struct Case {
        const char* code;
        long long count;
        const char* form;
    };
    // Zero shows how languages differ: English takes the plural for 0, French the singular.
    // Japanese has one form for 1 and 7.
    const Case cases[] = {
        {"en", 1, "%n recording"},      {"en", 2, "%n recordings"},
        {"en", 0, "%n recordings"},     {"de", 1, "%n Aufnahme"},
        {"de", 5, "%n Aufnahmen"},      {"fr", 0, "%n enregistrement"},
        {"fr", 1, "%n enregistrement"}, {"fr", 2, "%n enregistrements"},
        {"ja", 1, "%n 件の録音"},       {"ja", 7, "%n 件の録音"},
        {"pt-BR", 1, "%n gravação"},    {"pt-BR", 3, "%n gravações"},
        {"sv", 1, "%n recordings"}, // no table: the key
    };
    // The lookup key is the English plural whatever the count, and %n stays in the result for the
    // caller to fill in.
    for (const Case& c : cases)
        EXPECT_EQ(MessageTable(c.code).lookup("%n recordings", c.count), QString::fromUtf8(c.form))
            << c.code << " " << c.count;
    // A message without plural forms reads the same with any count.
    EXPECT_EQ(MessageTable("de").lookup("Never", 3), "Nie");
}

TEST(RecordingsSummary, CountsOnlyWavFilesDirectlyInTheFolder) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    writeFile(folder.filePath("a.wav"), 1000);
    writeFile(folder.filePath("B.WAV"), 2500);
    writeFile(folder.filePath(".c.wav"), 7000);       // hidden
    writeFile(folder.filePath("d.txt"), 9000);        // not a recording
    writeFile(folder.filePath("take.wav.tmp"), 9000); // a write in progress
    ASSERT_TRUE(folder.mkpath("sub"));
    writeFile(folder.filePath("sub/e.wav"), 9000); // not directly in the folder
    ASSERT_TRUE(folder.mkpath("x.wav"));           // a folder, not a recording
    writeFile(folder.filePath("x.wav/f.txt"), 9000);

    // Only a.wav and B.WAV count, so the ending is matched in either case and the bytes are 1000 +
    // 2500 = 3500.
    const RecordingsSummary summary = RecordingsSummary::measure(dir.path());
    EXPECT_EQ(summary.count, 2);
    EXPECT_EQ(summary.bytes, 3500);
    EXPECT_TRUE(summary.text().startsWith(QStringLiteral("2 recordings \u00b7 ")))
        << summary.text().toStdString();
    // Sizes use decimal units: 3500 / 1000 is 3.5, where 1024 would give 3.4.
    EXPECT_EQ(summary.text(), QStringLiteral("2 recordings \u00b7 3.5 kB"));
}

TEST(RecordingsSummary, LinksCountOnlyWhenTheyLeadToARegularFile) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QDir folder(dir.path());
    writeFile(elsewhere.filePath("kept.wav"), 400);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("kept.wav"), folder.filePath("link.wav")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath("dirlink.wav")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone.wav"), folder.filePath("broken.wav")));
    // Only link.wav counts, with the 400 bytes of its target and not the size of the link itself.
    const RecordingsSummary summary = RecordingsSummary::measure(dir.path());
    EXPECT_EQ(summary, (RecordingsSummary{1, 400}));
}

TEST(RecordingsSummary, NoFolderOrNothingInItReadsNoRecordings) {
    QTemporaryDir dir;
    EXPECT_EQ(RecordingsSummary::measure(dir.filePath("missing")).text(), "No recordings");
    EXPECT_EQ(RecordingsSummary::measure(dir.path()).text(), "No recordings");
    // An empty path must be caught before it reaches QDir, which would take it for the working
    // directory.
    EXPECT_EQ(RecordingsSummary::measure(QString()).text(), "No recordings");

    writeFile(QDir(dir.path()).filePath("only.wav"), 0);
    // An empty recording still counts, so the text depends on the count and not on the bytes.
    EXPECT_EQ(RecordingsSummary::measure(dir.path()), (RecordingsSummary{1, 0}));
    EXPECT_TRUE(RecordingsSummary::measure(dir.path()).text().startsWith("1 recording \u00b7 "));
}
