// The recording session's plain parts: language votes, recording names and
// the live feed's blocks.
#include "KRSession/AudioFeedBatcher.h"
#include "KRSession/LanguageVotes.h"
#include "KRSession/RecordingFileName.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::session;

namespace {

// A tie is settled by which code was reported first, not by which reached the count first, and a
// code never reported counts zero votes.
TEST(LanguageVotes, TheMostReportedCodeLeadsAndTiesGoToTheFirstReported) {
    LanguageVotes votes;
    EXPECT_FALSE(votes.leader());
    // Here "en" gets its third vote before "de" does, so a tally that kept whoever reached the top
    // count first would wrongly answer "en".
    for (const char* code : {"de", "en", "de", "en", "en", "de"})
        votes.add(QString::fromLatin1(code));
    EXPECT_EQ(votes.leader(), "de") << "3:3, reported first";
    votes.add(QStringLiteral("en"));
    EXPECT_EQ(votes.leader(), "en");
    EXPECT_EQ(votes.votes(QStringLiteral("en")), 4);
    EXPECT_EQ(votes.votes(QStringLiteral("fr")), 0);

    // The same reports in any other interleaving give the same leader.
    LanguageVotes other;
    for (const char* code : {"de", "de", "de", "en", "en", "en"})
        other.add(QString::fromLatin1(code));
    EXPECT_EQ(other.leader(), "de");
}

TEST(RecordingFileName, IsTheUtcStartWithDashesAndEightCharactersOfTheIdentifier) {
    // Berlin is one hour ahead of UTC on this date, so 10:26:53 local becomes 09-26-53 in the
    // name, and the 420 milliseconds are dropped.
    const QDateTime start(QDate(2025, 3, 14), QTime(10, 26, 53, 420),
                          QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    const QUuid id(QStringLiteral("3f2a9c1d-0000-4000-8000-000000000000"));
    EXPECT_EQ(recordingFileName(start, id), "capture-2025-03-14T09-26-53Z-3F2A9C1D.wav");

    // Two recordings in the same second differ in their last eight characters.
    const QString a = recordingFileName(start, QUuid::createUuid());
    const QString b = recordingFileName(start, QUuid::createUuid());
    EXPECT_NE(a, b);
    // Twelve characters are the eight of the identifier plus ".wav"; what is left is the prefix
    // and the time, equal for both.
    EXPECT_EQ(a.left(a.size() - 12), b.left(b.size() - 12));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^capture-[0-9T-]+Z-[0-9A-F]{8}\\.wav$"))
                    .match(a)
                    .hasMatch());
}

TEST(AudioFeedBatcher, AnyChunkSizesBecomeWholeBlocksAndTheRestArrivesAtFlush) {
    AsyncQueue<std::vector<float>> stream;
    AudioFeedBatcher batcher(8000, stream);
    auto* rng = QRandomGenerator::global();
    std::vector<float> sent;
    float next = 0;
    // Every fiftieth chunk holds 20000 samples, two and a half blocks, so one add must hand out
    // several; the others hold 0 to 1499.
    for (int i = 0; i < 300; ++i) {
        // Chunk sizes from empty to several blocks at once.
        const int size = i % 50 == 0 ? 20000 : rng->bounded(0, 1500);
        std::vector<float> chunk(size);
        // The samples count upwards, so a lost, repeated or swapped one shows in the comparison;
        // the total stays far below 2^24, where a float stops holding every whole number.
        for (float& v : chunk)
            v = next++;
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        batcher.add(chunk);
    }
    const size_t wholeBlocks = sent.size() / 8000;
    EXPECT_EQ(batcher.pendingCount(), sent.size() % 8000);
    batcher.flush();
    // A second flush that sent an empty block would break the count of sizes below.
    batcher.flush(); // nothing more
    std::vector<float> received;
    std::vector<size_t> sizes;
    while (auto block = stream.tryNext()) {
        sizes.push_back(block->size());
        received.insert(received.end(), block->begin(), block->end());
    }
    EXPECT_EQ(received, sent) << "every sample, in order";
    // For example, 25000 samples would give three whole blocks and a last one of 1000; an exact
    // multiple of 8000 gives no short block.
    ASSERT_EQ(sizes.size(), wholeBlocks + (sent.size() % 8000 ? 1 : 0));
    for (size_t i = 0; i < wholeBlocks; ++i)
        EXPECT_EQ(sizes[i], 8000u) << i;
}

} // namespace
