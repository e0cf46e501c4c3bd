// The key that signs PDF AI statements comes from the user's mark-keys file:
// the settings say at start-up whether exported PDFs will carry the signed
// statement, and the export does what they say.
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "KRDocuments/ExportSettings.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRTestSupport.h"
#include "MarkKeysTestSupport.h"
#include "settings/FileExportPage.h"
#include "settings/SigningKeyStatus.h"

#include <KRCore/UserDefaults.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kr;
using namespace kr::ui;
using Outcome = TranscriptExportWriter::PDFOutcome;
using State = MarkKeys::PdfKeyState;

namespace {

// The application's key files: none from packaging, the user's mark-keys file
// where the application looks for it (the test's private configuration
// folder), removed again afterwards.
class UserKeyFile : public ::testing::Test {
protected:
    // MarkKeys keeps its file locations globally, so the current ones are saved before they are
    // replaced. The new set names the user's file and leaves the other fields at their defaults. A
    // key file left at that path is deleted, so a test starts without a key.
    void SetUp() override {
        saved_ = MarkKeys::files();
        QFile::remove(path());
        MarkKeys::Files files;
        files.userKeys = path().toStdString();
        MarkKeys::setFiles(files);
    }
    // Puts the global locations back, so that tests outside this fixture find the ones they had.
    void TearDown() override {
        QFile::remove(path());
        MarkKeys::setFiles(saved_);
    }

    static QString path() { return QString::fromStdString(MarkKeys::userKeysPath()); }

    // scripts/mark-keys, as a user runs it.
    static kr::test::ToolRun makeKeys(QStringList args = {}) {
        // args is a copy, so the caller's list stays as it was. The script path goes first because
        // bash runs its first argument as the script and passes the rest on to it, such as
        // --force.
        args.prepend(QStringLiteral(KR_SOURCE_DIR "/scripts/mark-keys"));
        return kr::test::runTool(QStringLiteral("bash"), args);
    }

    // Writes a key file by hand, for contents the script would not produce. It returns void
    // because GoogleTest's ASSERT macros need that; a failed one leaves this helper, not the
    // calling test. The mode is set by chmod after writing, so it does not depend on the umask.
    static void writeKeys(const QByteArray& text, mode_t mode = 0600) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).path()));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(path().toLocal8Bit().constData(), mode), 0);
    }

    // What the File Export page shows once the start-up check has ended; the
    // keys are read afresh, as at a new start.
    QString settingsLine() {
        MarkKeys::setFiles(MarkKeys::files());
        ExportSettings settings(std::make_shared<UserDefaults>(dir.filePath("Defaults.json")));
        SigningKeyStatus status;
        // The page is given a pointer to status, which is declared earlier and so outlives it. The
        // checking line has to be compared before check() starts, since the result replaces it.
        FileExportPage page(&settings, &status);
        EXPECT_EQ(page.signingLine()->text(), SigningKeyStatus::checkingLine());
        status.check();
        // The result arrives while events are processed; reading the label at once could still
        // give the checking line.
        EXPECT_TRUE(kr::test::processEventsUntil([&] { return status.status().has_value(); }));
        return page.signingLine()->text();
    }

    // Exports to the same path each time, so a later call replaces the earlier file and the tests
    // read back the latest. Both written and noSigningKey leave a PDF behind; they differ in
    // whether it carries the signed statement.
    Outcome exportBriefing() {
        kr::test::ScriptedUser user;
        return kr::test::run(TranscriptExportWriter::writePDF(
            kr::test::planningMeeting(), kr::test::everything(), 13, kr::test::printedSecondary(),
            QSizeF(612, 792), pdf(), user.interaction().showAlert));
    }
    QString pdf() const { return dir.filePath("export.pdf"); }

    QTemporaryDir dir;

private:
    MarkKeys::Files saved_;
};

} // namespace

// Checks the wording alone, with made-up statuses and no key files. Two states show the path:
// plain when the key is unreadable, shell-quoted inside the chmod command when others can read it.
// There a single quote ends the string, adds an escaped quote and opens it again, so /home/a
// b/it's.conf becomes '/home/a b/it'\''s.conf', which a shell reads as one argument despite the
// space.
TEST(SigningKeyStatusLines, EachStateSaysWhetherAndWhy) {
    struct Case {
        MarkKeys::PdfKeyStatus status;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{State::ready, "/k"}, "Exported PDFs with a briefing carry a signed AI statement."},
        {{State::noKey, ""},
         "No signing key is configured, so exported PDFs carry no signed AI statement."},
        {{State::unreadable, "/home/a/MarkKeys.conf"},
         "The signing key in /home/a/MarkKeys.conf can't be read, so exported PDFs carry no "
         "signed AI statement."},
        {{State::readableByOthers, "/home/a b/it's.conf"},
         "The key file can be read by other users, so exported PDFs carry no signed AI "
         "statement. Make it private with: chmod 600 '/home/a b/it'\\''s.conf'"},
        {{State::notPublished, "/k"},
         "No published key of version 1 is configured, so exported PDFs carry no signed AI "
         "statement."},
        {{State::mismatch, "/k"},
         "The signing key does not match the published key of version 1, so exported PDFs "
         "carry no signed AI statement."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SigningKeyStatus::line(c.status).toStdString(), c.line);
}

// A missing key does not stop the export: the file is saved, verify() finds no statement in it,
// and qpdf --check still exits with 0.
TEST_F(UserKeyFile, WithoutAKeyTheExportIsSavedUnsignedAndTheSettingsSayWhy) {
    EXPECT_EQ(settingsLine(),
              "No signing key is configured, so exported PDFs carry no signed AI statement.");
    EXPECT_EQ(exportBriefing(), Outcome::noSigningKey);
    EXPECT_FALSE(PDFMark::verify(kr::test::readFile(pdf())).has_value());
    EXPECT_EQ(kr::test::runTool("qpdf", {"--check", pdf()}).exitCode, 0);
}

// Takes one key file through its life: generated by the script, used for a signed export, kept by
// a second plain run and replaced under --force.
TEST_F(UserKeyFile, AGeneratedKeySignsExportsThatVerify) {
    const auto made = makeKeys();
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The script prints where it wrote the file, which shows that it and the application agree on
    // the place.
    EXPECT_EQ(QString::fromUtf8(made.out).trimmed(), path());
    struct stat st {};
    ASSERT_EQ(::stat(path().toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits. A read bit for group or others
    // here would make the application refuse the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file holds the key and its published half, nothing the user must add.
    const QByteArray text = kr::test::readFile(path());
    // The leading newline ties the match to the start of a line, so the same words further along
    // in a line do not count.
    EXPECT_TRUE(text.contains("\npdf-signing-key ")) << text.toStdString();
    EXPECT_TRUE(text.contains("\npdf-statement 1 ")) << text.toStdString();

    EXPECT_EQ(settingsLine(), "Exported PDFs with a briefing carry a signed AI statement.");
    ASSERT_EQ(exportBriefing(), Outcome::written);
    const auto statement = PDFMark::verify(kr::test::readFile(pdf()));
    ASSERT_TRUE(statement.has_value());
    EXPECT_TRUE(statement->isValid);
    // The version is the number after pdf-statement in the key file.
    EXPECT_EQ(statement->version, 1);
    const auto check = kr::test::runTool("qpdf", {"--check", pdf()});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    // A second run keeps the key unless told to replace it; a replacement
    // keeps the file's other lines.
    EXPECT_NE(makeKeys().exitCode, 0);
    EXPECT_EQ(kr::test::readFile(path()), text);
    QFile f(path());
    // Adds a line the script did not write, so that the forced run has something to preserve.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("watermark-key 0x1234\n");
    f.close();
    ASSERT_EQ(makeKeys({"--force"}).exitCode, 0);
    const QByteArray replaced = kr::test::readFile(path());
    EXPECT_NE(replaced, text);
    EXPECT_TRUE(replaced.contains("\nwatermark-key 0x1234\n"));
    // One match means that the old key was replaced, not joined by a second.
    EXPECT_EQ(replaced.count("pdf-signing-key "), 1);
    EXPECT_EQ(settingsLine(), "Exported PDFs with a briefing carry a signed AI statement.");
}

TEST_F(UserKeyFile, AKeyFileOthersCanReadIsRefusedWithHowToMendIt) {
    ASSERT_EQ(makeKeys().exitCode, 0);
    // 0640 lets the group read the file and 0604 everyone else, so either read bit alone is enough
    // for a refusal.
    for (mode_t mode : {0640u, 0604u}) {
        ASSERT_EQ(::chmod(path().toLocal8Bit().constData(), mode), 0);
        EXPECT_EQ(settingsLine(),
                  "The key file can be read by other users, so exported PDFs carry no signed AI "
                  "statement. Make it private with: chmod 600 '" +
                      path() + "'");
        EXPECT_EQ(exportBriefing(), Outcome::noSigningKey);
        EXPECT_FALSE(PDFMark::verify(kr::test::readFile(pdf())).has_value());
    }
    // Tightening the mode is the whole remedy: the same key is accepted again and no new one has
    // to be made.
    ASSERT_EQ(::chmod(path().toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(settingsLine(), "Exported PDFs with a briefing carry a signed AI statement.");
}

TEST_F(UserKeyFile, AMismatchedPublishedKeyIsToldBeforeAnyExport) {
    // Two independent seeds: the first is written as the signing key, the public key of the second
    // as the published one, so the two halves do not belong together.
    const auto seed = kr::test::randomSeed();
    const auto other = kr::test::randomSeed();
    // The default mode 0600 applies, so the status that follows is about the mismatch and not
    // about permissions.
    writeKeys("pdf-signing-key " + QByteArray::fromStdString(kr::test::base64Of(seed)) +
              "\npdf-statement 1 " +
              QByteArray::fromStdString(markcrypto::base64(markcrypto::publicKey(other))) + "\n");
    EXPECT_EQ(settingsLine(), "The signing key does not match the published key of version 1, "
                              "so exported PDFs carry no signed AI statement.");
    EXPECT_FALSE(QFile::exists(pdf())) << "said before any export";
    // A mismatched key is treated like a missing one: the outcome is the same noSigningKey.
    EXPECT_EQ(exportBriefing(), Outcome::noSigningKey);
}
