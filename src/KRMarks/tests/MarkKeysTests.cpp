/*
 * Checks how key texts are decoded and how signing, published and watermark keys are looked up
 * from a set of key files. The set is process-wide state: a test writes files into a temporary
 * directory, installs their paths with setFiles, then queries the static getters. So setFiles must
 * come before the queries, and a test that changes the set has to put the old one back. The cases
 * cover malformed text, the user's file taking precedence over packaging's, file permissions, and
 * paths that are not regular files.
 */
#include "KRCore/AppFolders.h"
#include "KRMarks/MarkKeys.h"
#include "MarkKeysTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using kr::MarkKeys;
namespace crypto = kr::markcrypto;

// A text decodes in its one canonical spelling or not at all; nullopt marks a refusal, which
// differs from the empty vector that the empty text yields.
TEST(MarkKeys, Base64IsDecodedStrictly) {
    struct Case {
        const char* text;
        std::optional<std::vector<unsigned char>> bytes;
        size_t length = std::char_traits<char>::length(text);
    };
    using V = std::vector<unsigned char>;
    // Worked example: "/+8=" holds the values 63, 62 and 60, so the bits 111111 111110 111100 give
    // FF EF with two zero bits left over. In "AB==" the B is 000001, whose low four bits lie
    // beyond the single byte and are not zero, so it is refused.
    const std::vector<Case> cases = {
        {"", V{}},
        {"AA==", V{0}},
        {"AAAA", V{0, 0, 0}},
        {"/+8=", V{0xFF, 0xEF}},
        {"AB==", std::nullopt}, // padding bits set
        {"AA=", std::nullopt},
        {"AA", std::nullopt},
        {"AA==\n", std::nullopt},
        {" AA==", std::nullopt},
        {"A A==", std::nullopt},
        {"-_8=", std::nullopt}, // URL-safe alphabet
        // Bytes >= 0x80 in place of "/": a lenient decoder reads them as "/".
        {"\x80+8=", std::nullopt},
        {"\xff+8=", std::nullopt},
        {"AAA\xc0", std::nullopt},
        {"AA=A", std::nullopt},
        {"A===", std::nullopt},
        {"====", std::nullopt},
        {"AAA\0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crypto::decodeBase64(std::string_view(c.text, c.length)), c.bytes) << c.text;
    const kr::Ed25519Seed seed = kr::test::randomSeed();
    // A seed has 32 bytes: 10 full groups of three and one partial group make 11 groups of four
    // characters, 44 with padding.
    EXPECT_EQ(crypto::base64(seed).size(), 44u);
    EXPECT_EQ(crypto::decodeBase64(crypto::base64(seed)), V(seed.begin(), seed.end()));
}

namespace {

// Holds the temporary key files of one test and restores the installed file set at scope end, also
// when an ASSERT leaves the test early. The destructor body runs before the members are destroyed,
// so the old set is back before the directory is deleted.
class KeyFiles {
public:
    KeyFiles() : saved_(MarkKeys::files()) {}
    ~KeyFiles() { MarkKeys::setFiles(saved_); }
    // Gives the name a path without creating anything, for files that must be absent at first or
    // are made by other means.
    std::string path(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name)).toStdString();
    }
    // Writing the same name again truncates the file and returns the same path. The QFile closes
    // on return, so the content is on disk before a getter reads it. A failed open is recorded but
    // does not stop the test.
    std::string write(const char* name, const QByteArray& text) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path.toStdString();
    }

private:
    MarkKeys::Files saved_;
    QTemporaryDir dir_;
};

} // namespace

TEST(MarkKeys, KeyFilesAreParsed) {
    KeyFiles files;
    const auto seedA = kr::test::randomSeed();
    const auto seedB = kr::test::randomSeed();
    const QByteArray pkA = QByteArray::fromStdString(crypto::base64(crypto::publicKey(seedA)));
    const QByteArray pkB = QByteArray::fromStdString(crypto::base64(crypto::publicKey(seedB)));
    MarkKeys::Files f;
    // Blank lines, comments and surrounding spaces are tolerated. The lines with version "x", the
    // unknown role and the extra field are dropped one by one, without spoiling the valid lines
    // around them.
    f.publishedKeys =
        files.write("published", "# comment\n\n  pdf-statement 1 " + pkA + "  \npdf-statement 2 " +
                                     pkB + "\npdf-statement x " + pkB + "\ndetector-report 1 " +
                                     pkB + "\nunknown-role 1 " + pkA + "\npdf-statement 3 a b\n");
    f.pdfSigningKey =
        files.write("seed", "\n " + QByteArray::fromStdString(crypto::base64(seedA)) + " \r\n");
    // A detector-report key is published above, so the missing report signing key asserted below
    // is due to this unreadable text.
    f.reportKey = files.write("report", "not base64");
    f.watermarkKey = files.write("wm", "0xDEADBEEF\n");
    MarkKeys::setFiles(f);

    EXPECT_EQ(MarkKeys::pdfPublishedKeys(), (std::map<std::int64_t, std::string>{
                                                {1, pkA.toStdString()}, {2, pkB.toStdString()}}));
    EXPECT_EQ(MarkKeys::reportPublishedKeys(), std::vector<std::string>{pkB.toStdString()});
    const auto key = MarkKeys::pdfSigningKey(1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->seed, seedA);
    EXPECT_FALSE(MarkKeys::pdfSigningKey(2)); // published key 2 is another pair's
    EXPECT_FALSE(MarkKeys::pdfSigningKey(5)); // nothing published
    EXPECT_FALSE(MarkKeys::reportSigningKey());
    EXPECT_EQ(MarkKeys::watermarkKey(), 0xDEADBEEFu);

    // A key file that does not read leaves the build's key in place.
    struct Case {
        const char* text;
        std::optional<std::uint32_t> key;
    };
    // 4294967295 is 2^32 - 1, the largest value that fits; one more must be refused rather than
    // wrap to 0. The hexadecimal prefix is accepted in either case but needs at least one digit
    // after it.
    for (const auto& c :
         {Case{"12345", 12345u}, Case{"4294967295", 4294967295u}, Case{"4294967296", std::nullopt},
          Case{"-1", std::nullopt}, Case{"0x", std::nullopt}, Case{"12 34", std::nullopt},
          Case{" 0XaBc \n", 0xABCu}}) {
        EXPECT_EQ(MarkKeys::parseWatermarkKey(c.text), c.key) << c.text;
        f.watermarkKey = files.write("wm", c.text);
        MarkKeys::setFiles(f);
        // The same text goes through the parser directly and through a file, where a refusal shows
        // up as the build's key.
        EXPECT_EQ(MarkKeys::watermarkKey(), c.key.value_or(MarkKeys::buildWatermarkKey()))
            << c.text;
    }

    // A key text with a byte >= 0x80 in place of one of its "/" is no key.
    QByteArray seedText = QByteArray::fromStdString(crypto::base64(seedA));
    // Stays in step with seedText, so that the key published below belongs to the seed in the
    // file. Without a "/" in the text, the replacement further down would change nothing and the
    // key would still read.
    kr::Ed25519Seed slashed = seedA;
    while (!seedText.contains('/')) {
        slashed = kr::test::randomSeed();
        seedText = QByteArray::fromStdString(crypto::base64(slashed));
    }
    const QByteArray pkSlashed =
        QByteArray::fromStdString(crypto::base64(crypto::publicKey(slashed)));
    f = {};
    f.publishedKeys = files.write("published", "pdf-statement 1 " + pkSlashed + "\n");
    f.pdfSigningKey = files.write("seed", seedText);
    MarkKeys::setFiles(f);
    // The control: the unaltered text gives a key, so the refusal after the replacement can come
    // from the changed bytes alone.
    ASSERT_TRUE(MarkKeys::pdfSigningKey(1));
    // replace() edits in place, hence the temporary copy.
    f.pdfSigningKey = files.write("seed", QByteArray(seedText).replace('/', '\xC0'));
    MarkKeys::setFiles(f);
    EXPECT_FALSE(MarkKeys::pdfSigningKey(1));

    MarkKeys::setFiles({});
    EXPECT_FALSE(MarkKeys::pdfSigningKey(1));
    EXPECT_EQ(MarkKeys::watermarkKey(), MarkKeys::buildWatermarkKey());
    EXPECT_TRUE(MarkKeys::pdfPublishedKeys().empty());
}

TEST(MarkKeys, TheUsersFileOverridesPackagingEntryByEntry) {
    KeyFiles files;
    const auto packaged = kr::test::randomSeed();
    const auto mine = kr::test::randomSeed();
    const auto report = kr::test::randomSeed();
    const auto b64 = [](const kr::Ed25519Seed& s) {
        return QByteArray::fromStdString(crypto::base64(s));
    };
    const auto pub = [](const kr::Ed25519Seed& s) {
        return QByteArray::fromStdString(crypto::base64(crypto::publicKey(s)));
    };
    MarkKeys::Files f;
    f.pdfSigningKey = files.write("seed", b64(packaged));
    f.publishedKeys = files.write("published", "pdf-statement 1 " + pub(packaged) +
                                                   "\npdf-statement 2 " + pub(packaged) + "\n");
    // Just the path; the loop below decides for each case whether the file exists.
    f.userKeys = files.path("MarkKeys.conf");

    struct Case {
        const char* name;
        QByteArray text;
        // 0 means that no user file is written.
        mode_t mode;
        MarkKeys::PdfKeyState state;
        // Empty wherever the state is not ready: a key that is mismatched, unreadable or exposed
        // must not be handed out.
        std::optional<kr::Ed25519Seed> seed; // of version 1
        std::uint32_t watermark;
        bool reportKey;
    };
    using S = MarkKeys::PdfKeyState;
    const std::uint32_t built = MarkKeys::buildWatermarkKey();
    // An entry in the user's file hides packaging's even when it is unusable: a bad
    // pdf-signing-key gives an error state, not a fallback to the packaged key. The watermark key
    // differs, as an unreadable one is ignored. Permissions matter once a private key is in the
    // file; with public lines alone, 0644 is accepted.
    const std::vector<Case> cases = {
        {"no file: packaging's keys", {}, 0, S::ready, packaged, built, false},
        {"an empty file changes nothing", "# nothing\n", 0600, S::ready, packaged, built, false},
        {"the user's own pair",
         "pdf-signing-key " + b64(mine) + "\npdf-statement 1 " + pub(mine) + "\n", 0600, S::ready,
         mine, built, false},
        {"the user's key against packaging's published key", "pdf-signing-key " + b64(mine) + "\n",
         0600, S::mismatch, std::nullopt, built, false},
        {"a key that is no key", "pdf-signing-key not-base64\n", 0600, S::unreadable, std::nullopt,
         built, false},
        {"readable by the group",
         "pdf-signing-key " + b64(mine) + "\npdf-statement 1 " + pub(mine) +
             "\nreport-signing-key " + b64(report) + "\n",
         0640, S::readableByOthers, std::nullopt, built, false},
        {"readable by others", "pdf-signing-key " + b64(mine) + "\n", 0604, S::readableByOthers,
         std::nullopt, built, false},
        {"public lines need no private file",
         "watermark-key 0x2468\npdf-statement 1 " + pub(packaged) + "\n", 0644, S::ready, packaged,
         0x2468u, false},
        {"a watermark key that does not read is ignored", "watermark-key twelve\n", 0600, S::ready,
         packaged, built, false},
        {"a report key", "report-signing-key " + b64(report) + "\n", 0600, S::ready, packaged,
         built, true},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, so that the case with mode 0 really runs without one.
        QFile::remove(QString::fromStdString(f.userKeys));
        if (c.mode != 0) {
            files.write("MarkKeys.conf", c.text);
            // chmod sets the exact bits, whereas the mode of a newly created file depends on the
            // umask.
            ASSERT_EQ(::chmod(f.userKeys.c_str(), c.mode), 0);
        }
        MarkKeys::setFiles(f);
        const auto status = MarkKeys::pdfSigningKeyStatus(1);
        EXPECT_EQ(status.state, c.state) << c.name;
        const bool fromUser = c.text.contains("pdf-signing-key");
        // The status names the file that supplied the signing key entry, also when that key is
        // rejected, so the state can be traced to its source.
        EXPECT_EQ(status.file, fromUser ? f.userKeys : f.pdfSigningKey) << c.name;
        const auto key = MarkKeys::pdfSigningKey(1);
        EXPECT_EQ(key.has_value(), c.seed.has_value()) << c.name;
        if (key && c.seed) {
            EXPECT_EQ(key->seed, *c.seed) << c.name;
        }
        EXPECT_EQ(MarkKeys::watermarkKey(), c.watermark) << c.name;
        EXPECT_EQ(MarkKeys::reportSigningKey().has_value(), c.reportKey) << c.name;
    }
    // Published keys of other versions stay; the user's version 1 replaces
    // packaging's.
    files.write("MarkKeys.conf", "pdf-statement 1 " + pub(mine) + "\n");
    MarkKeys::setFiles(f);
    EXPECT_EQ(MarkKeys::pdfPublishedKeys(),
              (std::map<std::int64_t, std::string>{{1, pub(mine).toStdString()},
                                                   {2, pub(packaged).toStdString()}}));
    // The signing key is packaging's again, as the user's file now holds a public line alone. It
    // therefore matches version 2, conflicts with the user's version 1, and finds nothing for
    // version 3.
    EXPECT_EQ(MarkKeys::pdfSigningKeyStatus(2).state, S::ready);
    EXPECT_EQ(MarkKeys::pdfSigningKeyStatus(1).state, S::mismatch);
    EXPECT_EQ(MarkKeys::pdfSigningKeyStatus(3).state, S::notPublished);

    MarkKeys::setFiles({});
    // With no signing key at all the state is noKey rather than notPublished, although nothing is
    // published either.
    EXPECT_EQ(MarkKeys::pdfSigningKeyStatus(1), (MarkKeys::PdfKeyStatus{S::noKey, ""}));
}

TEST(MarkKeys, TheUsersFileLivesBesideTheDefaults) {
    EXPECT_EQ(QString::fromStdString(MarkKeys::userKeysPath()),
              kr::AppFolders::configHome() + "/KestrelRoom/MarkKeys.conf");
    EXPECT_EQ(MarkKeys::buildFiles().userKeys, MarkKeys::userKeysPath());
}

// Key files are the user's or the packager's: a FIFO or a device in a key
// file's place reads as no key, at once.
TEST(MarkKeys, AKeyFileThatIsNotARegularFileIsNoKey) {
    KeyFiles files;
    const std::string fifo = files.path("fifo.key");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A valid published key, so that the signing-key cases do not depend on a missing version 1.
    const std::string published =
        files.write("published.keys", "pdf-statement 1 " +
                                          QByteArray::fromStdString(kr::markcrypto::base64(
                                              kr::markcrypto::publicKey(kr::test::randomSeed()))) +
                                          "\n");
    struct Case {
        const char* name;
        MarkKeys::Files files;
    };
    const auto keys = [](std::string pdf, std::string publishedKeys, std::string watermark,
                         std::string user) {
        MarkKeys::Files f;
        f.pdfSigningKey = std::move(pdf);
        f.publishedKeys = std::move(publishedKeys);
        f.watermarkKey = std::move(watermark);
        f.userKeys = std::move(user);
        return f;
    };
    const std::vector<Case> cases = {
        {"a FIFO as the signing key", keys(fifo, published, "", "")},
        {"a FIFO as the user's file", keys("", published, "", fifo)},
        {"a FIFO as the published keys", keys("", fifo, "", "")},
        {"/dev/zero as the signing key", keys("/dev/zero", published, "", "")},
        {"/dev/zero as the watermark key", keys("", "", "/dev/zero", "")},
    };
    for (const auto& c : cases) {
        MarkKeys::setFiles(c.files);
        // The lookups run on a thread of their own, so that a hang becomes a test failure instead
        // of stalling the whole run. The file set is installed before the thread starts.
        auto status = std::async(std::launch::async, [] {
            const auto s = MarkKeys::pdfSigningKeyStatus(1);
            (void)MarkKeys::watermarkKey();
            return s.state;
        });
        if (status.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << " blocks";
            // Opening the write end releases a reader stuck in open, and closing it gives that
            // reader end of file, so that get() below can return. With O_NONBLOCK this open fails
            // at once if no reader is there, instead of blocking in turn.
            const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
        }
        EXPECT_EQ(status.get(), MarkKeys::PdfKeyState::noKey) << c.name;
        EXPECT_EQ(MarkKeys::watermarkKey(), MarkKeys::buildWatermarkKey()) << c.name;
    }
}
