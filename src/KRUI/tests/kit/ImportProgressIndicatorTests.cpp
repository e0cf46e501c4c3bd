// The import progress: nothing without a transcribing import, truncated
// percentages, the full and compact forms.
#include "KRCore/Messages.h"
#include "KRUI/DisplayNames.h"
#include "KitTestSupport.h"
#include "kit/ImportProgressIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kr;
using namespace kr::ui;
using namespace kr::test::kit;

TEST(ImportProgressIndicator, PercentIsTruncatedNotRounded) {
    struct Case {
        double fraction;
        int percent;
    };
    // In the middle of the range the fraction loses its remainder: 0.0149 is 1.49 percent and
    // gives 1, and 0.999 gives 99, so 100 is kept for a finished import. Finite values outside 0
    // to 1 are clamped, 1.7 to 100 and -0.2 to 0. Infinity gives 0, not 100, because values that
    // aren't finite count as no progress.
    const Case cases[] = {
        {0.0, 0},
        {0.999, 99},
        {0.5, 50},
        {0.0149, 1},
        {1.0, 100},
        {1.7, 100},
        {-0.2, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportProgressIndicator::wholePercent(c.fraction), c.percent) << c.fraction;
    // The text has to use the same truncation as wholePercent, or the label would read 100% at
    // 0.999.
    EXPECT_EQ(ImportProgressIndicator::percentText(0.999), percentInInterface(99));
}

TEST(ImportProgressIndicator, ShowsNothingAndTakesNoSpaceWithoutATranscribingImport) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* before = new QLabel(QStringLiteral("Importing…"), &row);
    auto* indicator = new ImportProgressIndicator(false, &row);
    auto* after = new QLabel(QStringLiteral("00:12"), &row);
    layout->addWidget(before);
    layout->addWidget(indicator);
    layout->addWidget(after);
    layout->addStretch(1);
    row.show();
    // Activating the layout applies pending changes at once, so positions can be read without
    // running the event loop.
    layout->activate();
    EXPECT_FALSE(indicator->isVisible());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1; the 6 is one spacing.
    // An indicator of zero width still in the layout would add a second 6.
    EXPECT_EQ(after->x(), before->geometry().right() + 1 + 6) << "no space held for it";

    indicator->setFraction(0.42);
    layout->activate();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_GT(after->x(), indicator->geometry().right());

    // Finishing (or the import's end) hides it again.
    indicator->setFraction(std::nullopt);
    layout->activate();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(after->x(), before->geometry().right() + 1 + 6);
}

TEST(ImportProgressIndicator, FullFormHasABarAndARightAlignedPercentage) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* indicator = new ImportProgressIndicator(false, &window);
    layout->addWidget(indicator);
    window.show();
    indicator->setFraction(0.999);
    ASSERT_NE(indicator->bar(), nullptr);
    EXPECT_EQ(indicator->bar()->width(), 56);
    // The bar counts in thousandths, so it shows 999 while the label beside it is cut to 99.
    EXPECT_EQ(indicator->bar()->value(), 999);
    EXPECT_EQ(indicator->percentLabel()->text(), percentInInterface(99));
    EXPECT_GE(indicator->percentLabel()->width(), 38);
    EXPECT_TRUE(indicator->percentLabel()->alignment() & Qt::AlignRight);
    EXPECT_EQ(indicator->percentLabel()->x(), indicator->bar()->geometry().right() + 1 + 6);
    EXPECT_EQ(indicator->accessibleName(),
              KestrelRoom::tr("%1 imported").arg(percentInInterface(99)));
    EXPECT_EQ(indicator->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Zero is a real progress and keeps the indicator on screen; std::nullopt is what hides it.
    indicator->setFraction(0.0);
    EXPECT_EQ(indicator->bar()->value(), 0) << "an empty bar at 0";
    EXPECT_EQ(indicator->percentLabel()->text(), percentInInterface(0));
}

TEST(ImportProgressIndicator, CompactFormIsThePercentageAloneInASmallFont) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* compact = new ImportProgressIndicator(true, &window);
    auto* full = new ImportProgressIndicator(false, &window);
    layout->addWidget(compact);
    layout->addWidget(full);
    window.show();
    compact->setFraction(0.07);
    full->setFraction(0.07);
    // bar() is null in the compact form, so callers must check it. The child search also proves
    // that no bar exists unreported.
    EXPECT_EQ(compact->bar(), nullptr);
    EXPECT_EQ(compact->findChild<QProgressBar*>(), nullptr);
    EXPECT_LT(compact->percentLabel()->font().pointSizeF(),
              full->percentLabel()->font().pointSizeF());
    EXPECT_LT(compact->percentLabel()->minimumWidth(), 38) << "no minimum width";
    EXPECT_LT(compact->width(), full->width());
}
