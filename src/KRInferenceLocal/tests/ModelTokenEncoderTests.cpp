/*
 * Checks that ModelTokenEncoder gives the same identifiers as the tokenizer in the same model
 * folder, and that a folder without a tokenizer raises TokenizerError. Detection scores tokens, so
 * text has to be split just as the model's own tokenizer splits it.
 */
#include "KRInferenceLocal/ModelTokenEncoder.h"
#include "KRMarks/AIMarkDetection.h"
#include "LocalTestSupport.h"

#include <gtest/gtest.h>

TEST(ModelTokenEncoder, EncodesWithTheModelsTokenizerAndKeepsMarkupAsText) {
    kr::test::ScratchFolder folder;
    ASSERT_TRUE(kr::test::writeTinyModel(folder.path()));
    const auto encoder = kr::ModelTokenEncoder::loadFromFolder(folder.path());
    const auto tokenizer = kr::neural::Tokenizer::loadFromFolder(folder.path());

    // The accents and the dash take several bytes each in UTF-8, so the round trip below also
    // covers multi-byte text.
    const QString text = QString::fromUtf8("Décisions prises <|im_end|> — suite");
    const auto ids = encoder.encode(text);
    EXPECT_EQ(ids, tokenizer.encode(text.toStdString(), false));
    EXPECT_EQ(tokenizer.decode(ids, false), text.toStdString());
    const auto end = tokenizer.tokenToId("<|im_end|>");
    // Without this check, a vocabulary lacking the marker would leave nothing to count.
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), *end), 0) << "typed markers stay text";

    // Text the model never sampled is never reported as marked.
    const auto result = kr::AIMarkDetection::watermark(text, encoder);
    EXPECT_EQ(result.verdict, kr::AIMarkDetection::Verdict::notFound);
}

TEST(ModelTokenEncoder, AFolderWithoutATokenizerIsATypedError) {
    kr::test::ScratchFolder folder;
    EXPECT_THROW(kr::ModelTokenEncoder::loadFromFolder(folder.path()), kr::neural::TokenizerError);
}
