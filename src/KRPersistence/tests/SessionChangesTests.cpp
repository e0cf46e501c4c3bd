/*
 * Checks how two versions of a session are compared: which fields differ, and where the stored
 * transcript is cut so that only a new tail needs writing. The first test runs shared cases
 * through the comparison, and the second ties its byte counts to Qt's own UTF-8 encoder.
 */
#include "KRPersistence/SessionChanges.h"
#include "SessionChangeCases.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kr;

TEST(SessionChanges, NameWhatDiffersAndSpliceTheTranscriptAtACodePoint) {
    for (const auto& c : test::sessionChangeCases(newUuid())) {
        SCOPED_TRACE(c.name);
        const SessionChanges found = SessionChanges::between(c.stored, c.next);
        EXPECT_EQ(found.fields, c.expected.fields);
        EXPECT_EQ(found.keptBytes, c.expected.keptBytes);
        EXPECT_EQ(found.storedBytes, c.expected.storedBytes);
        EXPECT_EQ(found.tail, c.expected.tail);
        EXPECT_EQ(found.briefingKinds, c.expected.briefingKinds);
        // A change set counts as empty exactly when no field is marked.
        EXPECT_EQ(found.isEmpty(), c.expected.fields == 0);
    }
}

TEST(SessionChanges, CountBytesAsTheStoreWritesThem) {
    // The store binds QString::toUtf8(); the splice's offsets must be that
    // form's, or the kept part would end inside a character.
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("abc"),
        QString(QChar(0)),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0),
        QString::fromUtf8("\u00e9\u0301\u20ac"),
        QString::fromUtf8("a\U0001F44D"),
        QString(QChar(0xDC00)) + QChar(0xD800),
        QStringLiteral("x") + QChar(0xD800),
        QString(QChar(0xD800)) + QString::fromUtf8("\U0001F44D") + QChar(0xDFFF),
        QString(QChar(0xFFFD)) + QChar(0x7FF) + QChar(0x800),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // For example, U+FFFD, U+07FF and U+0800 take 3 + 2 + 3 = 8 bytes, although the string
        // holds three QChars.
        EXPECT_EQ(SessionChanges::utf8Bytes(text), text.toUtf8().size());
    }
}
