#include "KRInference/TextWatermark.h"

#include <gtest/gtest.h>

using kr::TextWatermark;
TEST(TextWatermark, MixOfZeroIsZero) {
    EXPECT_EQ(TextWatermark::mix(0), 0u);
}
