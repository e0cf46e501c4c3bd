// The transcript and briefing views together, as a pane shows them: a timed
// transcript with a search open beside a briefing that streams in. The scene is
// saved as PNG files, in the folder named by KR_TEXT_VIEWS_SHOTS when set.
#include "EngineCoordinatorTestSupport.h"
#include "FakeInferenceEngine.h"
#include "KRDocuments/SearchHighlights.h"
#include "KRDocuments/TranscriptAttributedText.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "text/TranscriptSearchModel.h"
#include "KRUI/InsightViewModel.h"
#include "text/BriefingPanel.h"
#include "text/BriefingText.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"
#include "text/SectionSplit.h"
#include "text/SectionSplitHandle.h"
#include "text/SelectableTextView.h"
#include "text/TranscriptSearchBar.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;
using kr::test::FakeInferenceEngine;

namespace {

// The number of sentences is written out as 7 in transcript(), so a change to this list needs a
// change there too.
const char* const sentences[] = {
    "We opened with the budget for the next quarter.",
    "Maria asked whether the hiring plan still holds.",
    "The answer was yes, with two roles moved to spring.",
    "Tom walked through the customer interviews.",
    "Most of them wanted faster exports and better search.",
    "We agreed to ship the export fix first.",
    "The design review moves to Thursday.",
};

// A transcript of n paragraphs of five sentences, with a start every 41 s.
QString transcript(int paragraphs) {
    QStringList out;
    for (int p = 0; p < paragraphs; ++p) {
        QStringList s;
        // Each paragraph starts three sentences after the one before and wraps round: paragraph 0
        // uses sentences 0 to 4, paragraph 1 uses 3, 4, 5, 6 and 0. As 3 and 7 share no factor,
        // seven paragraphs pass before a start repeats.
        for (int k = 0; k < 5; ++k)
            s.append(QString::fromUtf8(sentences[(p * 3 + k) % 7]));
        out.append(s.join(u' '));
    }
    return out.join(QStringLiteral("\n\n"));
}

QList<double> starts(int paragraphs) {
    QList<double> out;
    // The fraction matters at the end: paragraph 59 starts at 59 * 41.3 = 2436.7 s, which the test
    // below expects as 40:37.
    for (int p = 0; p < paragraphs; ++p)
        out.append(p * 41.3);
    return out;
}

struct Shots {
    // Removed together with this object, so pictures outlast the test only when the environment
    // names a folder.
    QTemporaryDir temporary;
    QString folder = qEnvironmentVariable("KR_TEXT_VIEWS_SHOTS");
    Shots() {
        if (folder.isEmpty())
            folder = temporary.path();
        QDir().mkpath(folder);
    }
    void save(QWidget& w, const QString& name) const {
        const QImage image = w.grab().toImage();
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
};

// A tolerant match, as smoothing and blending shift pixels: a channel may differ by up to 39, so
// 255 matches 216 but not 215.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Whether any pixel of a region has the colour.
bool shows(const QImage& image, const QRect& region, QColor colour) {
    // Clipped first, since pixels outside the image cannot be read. If nothing is left, the bottom
    // lies above the top, the loops do not run and the answer is false.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), colour))
                return true;
    return false;
}

} // namespace

// The stages depend on their order: the transcript is laid out and searched, the briefing streams
// in, the picture is taken, and only then come the edit and the drag, which would change what the
// picture has to show.
TEST(TextViewsScreen, TimedTranscriptWithSearchAndAStreamingBriefing) {
    const Shots shots;
    QWidget window;
    window.resize(760, 820);
    auto* layout = new QVBoxLayout(&window);

    // The transcript area: a search bar over a timed paragraph column.
    TranscriptSearchModel search;
    auto* transcriptBox = new QWidget;
    auto* transcriptLayout = new QVBoxLayout(transcriptBox);
    transcriptLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new TranscriptSearchBar(&search);
    transcriptLayout->addWidget(bar, 0, Qt::AlignRight);
    auto* column = new ParagraphColumn;
    transcriptLayout->addWidget(column);

    // The briefing area, drafted by the local model through a fake engine.
    auto engine = std::make_shared<FakeInferenceEngine>();
    // One responder serves both sections: a system prompt with "summar" in it gets the summary,
    // any other request the action items.
    engine->setResponder([](const FakeInferenceEngine::Request& r) {
        FakeInferenceEngine::Reply reply;
        const bool summary = r.system.contains(QStringLiteral("summar"), Qt::CaseInsensitive);
        const QStringList pieces =
            summary ? QStringList{"The team set the **quarter's budget** and moved two ",
                                  "hires to spring. Export fixes ship first."}
                    : QStringList{"- Ship the *export* fix\n", "- Move the design review to ",
                                  "**Thursday"};
        for (int i = 0; i < pieces.size(); ++i)
            reply.pieces.push_back({pieces[i], 1 + i});
        return reply;
    });
    InsightViewModel insight(engine, 40000);
    // The view model's time comes from the fake engine, 150 ms for each unit of its now(), so 4
    // units are 600 ms and real delays play no part. The raw pointer holds because the engine is
    // declared before the view model and so outlives it.
    insight.setClock([e = engine.get()] {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(150 * e->now());
    });
    insight.setSectionsProvider([](RecordingType) {
        return std::vector<BriefingSection>{BriefingSection::summary, BriefingSection::actionItems};
    });
    auto* panel = new BriefingPanel(&insight);

    auto* split = new SectionSplit(transcriptBox, panel);
    layout->addWidget(split);

    const int paragraphs = 60;
    const QString text = TranscriptParagraphs::formattedTranscript(transcript(paragraphs), true);
    const auto markers = ParagraphMarkers::timed(starts(paragraphs), text);
    ASSERT_TRUE(markers);
    ASSERT_EQ(markers->labels.first(), QStringLiteral("0:00"));
    ASSERT_EQ(markers->labels.last(), QStringLiteral("40:37"));

    ParagraphColumn::Fields fields;
    fields.text = text;
    fields.markers = markers;
    column->apply(fields);
    panel->setTranscript(text);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A search for "the", moved on to its third match.
    search.setQuery(QStringLiteral("the"));
    // Steps count on from the first match, so 2 lands on the third, which the ordinal reports
    // counting from 1.
    search.setStep(2);
    const auto results = search.results({text});
    bar->setResults(results);
    ASSERT_EQ(results.activeOrdinal(), 3);
    fields.highlights = SearchHighlights::of(results, 0);
    fields.isSearching = true;
    column->apply(fields);
    QCoreApplication::processEvents();

    ParagraphTextView* view = column->textView();
    const TextRange active = *fields.highlights.activeRange();
    QTextCursor at(view->document());
    at.setPosition(int(active.lower));
    // cursorRect answers in viewport coordinates, so a centre inside the viewport's rectangle
    // means that the active match is in view.
    const QRect activeRect = view->cursorRect(at);
    EXPECT_TRUE(view->viewport()->rect().contains(activeRect.center()));
    EXPECT_EQ(bar->counter()->text(), QStringLiteral("3 of %1").arg(results.total()));

    // Stream the briefing in, token by token.
    auto run = kr::test::launch(insight.generate(text, RecordingType::meeting, "en"));
    for (int tick = 0; tick < 12 && !run->done; ++tick) {
        // A request may take a while to reach the engine, so the clock waits for one; otherwise
        // some of the 12 ticks would pass with nothing to answer.
        kr::test::processEventsUntil([&] { return engine->activeCount() > 0 || run->done; }, 2000);
        engine->advance(1);
        kr::test::settle();
        if (tick == 1)
            shots.save(window, QStringLiteral("text-views-streaming"));
    }
    // The fake clock stands still here, so the loop above must already have delivered every piece;
    // this wait only lets the run wind up.
    ASSERT_TRUE(kr::test::processEventsUntil([&] { return run->done; }));
    kr::test::settle();
    EXPECT_TRUE(insight.output().contains(QStringLiteral("## Summary")));
    EXPECT_FALSE(panel->stopButton()->isVisible());
    EXPECT_TRUE(panel->copyButton()->isVisible());
    // The replies of both sections contain asterisks, so finding none shows that the marks were
    // turned into formatting.
    EXPECT_EQ(panel->briefingText()->view()->shownString().contains(u'*'), false);

    const QImage image = window.grab().toImage();
    shots.save(window, QStringLiteral("text-views"));
    // The active match is orange, the others yellow, and the gutter holds labels.
    const QPoint origin = view->viewport()->mapTo(&window, QPoint(0, 0));
    // activeRect was measured before the briefing streamed in, so this relies on the transcript
    // not having scrolled since. A cursor rectangle is only a narrow bar at the start of the
    // match: 40 more to the right takes in the word, and 2 off the top and bottom keeps clear of
    // the neighbouring lines.
    EXPECT_TRUE(shows(image, activeRect.translated(origin).adjusted(0, 2, 40, -2),
                      TranscriptAttributedText::searchActiveMatch()));
    EXPECT_TRUE(shows(image, QRect(origin, view->viewport()->size()),
                      TranscriptAttributedText::searchMatch()));

    // Appending a sentence to the last paragraph writes that paragraph alone.
    fields.text = text + QStringLiteral(" And one more thing.");
    // The markers made for the old text still fit, as the number of paragraphs is the same; the
    // other 59 must not be written again.
    column->apply(fields);
    EXPECT_EQ(view->lastWrittenBlocks(), 1);

    // A drag of the divider writes the share once, when it ends.
    QSignalSpy written(split, &SectionSplit::shareWritten);
    QWidget* handle = split->handle();
    const QPoint start = handle->mapTo(split, QPoint(handle->width() / 2, handle->height() / 2));
    const auto pointer = [&](int dy) { return handle->mapFrom(split, start + QPoint(0, dy)); };
    const double topBefore = split->topHeight();
    QTest::mousePress(handle, Qt::LeftButton, {}, pointer(0));
    for (int dy = -5; dy >= -40; dy -= 5)
        QTest::mouseMove(handle, pointer(dy));
    EXPECT_EQ(written.count(), 0);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, pointer(-40));
    ASSERT_EQ(written.count(), 1);
    // Compared with the height before the drag, since the window's layout decides it here. The sum
    // works only while the top view stays above its minimum of 140, where the divider would stop.
    EXPECT_NEAR(split->topHeight(), topBefore - 40, 0.5);
}

// Shows three panels in one window, each with its own view model, so that the state of one cannot
// reach another.
TEST(TextViewsScreen, BriefingPanelStates) {
    const Shots shots;
    QWidget window;
    window.resize(760, 560);
    auto* layout = new QVBoxLayout(&window);

    // Drafting, nothing streamed yet: the recording type is still being
    // classified.
    auto thinkingEngine = std::make_shared<FakeInferenceEngine>();
    thinkingEngine->setResponder([](const FakeInferenceEngine::Request&) {
        FakeInferenceEngine::Reply r;
        // A reply that never finishes holds this panel in its drafting state until the test
        // cancels it.
        r.endless = true;
        return r;
    });
    InsightViewModel thinking(thinkingEngine, 40000);
    auto* drafting = new BriefingPanel(&thinking);
    drafting->setTranscript(QStringLiteral("Some words."));
    layout->addWidget(drafting);

    // Nothing produced, and an error.
    auto emptyEngine = std::make_shared<FakeInferenceEngine>();
    // A reply of just "None" counts as an empty section, and as only one section is asked for, the
    // whole briefing ends up with nothing.
    emptyEngine->setResponder([](const FakeInferenceEngine::Request&) {
        return FakeInferenceEngine::Reply::text("None");
    });
    InsightViewModel empty(emptyEngine, 40000);
    empty.setSectionsProvider(
        [](RecordingType) { return std::vector<BriefingSection>{BriefingSection::risks}; });
    auto* nothing = new BriefingPanel(&empty);
    nothing->setTranscript(QStringLiteral("Some words."));
    layout->addWidget(nothing);

    // A stored briefing with its detected type.
    InsightViewModel stored(nullptr, 40000);
    stored.show(QStringLiteral("## Summary\n\nA short **stored** briefing.\n\n## Key Points\n\n"
                               "1. Numbered items show as bullets\n- and *plain* ones"),
                RecordingType::interview);
    auto* done = new BriefingPanel(&stored);
    layout->addWidget(done, 1);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto draft =
        kr::test::launch(thinking.generate(QStringLiteral("Some words."), std::nullopt, "en"));
    auto none = kr::test::launch(
        empty.generate(QStringLiteral("Some words."), RecordingType::meeting, "en"));
    // The draft cuts its transcript on the briefing text's executor, so its
    // request can reach the engine after any number of ticks: the fake clock
    // goes on in real time until the reply is in.
    ASSERT_TRUE(kr::test::processEventsUntil([&] {
        emptyEngine->advance(1);
        return none->done;
    }));
    kr::test::settle();
    ASSERT_TRUE(empty.producedNothing());
    // This engine's clock has not been moved yet, so the draft cannot have got any further.
    EXPECT_TRUE(thinking.isGenerating());
    EXPECT_TRUE(drafting->thinkingLabel()->isVisible());
    EXPECT_TRUE(nothing->notice()->isVisible());
    EXPECT_TRUE(done->badge()->isVisible());
    EXPECT_FALSE(done->generateButton()->isEnabled()); // no engine, no transcript
    shots.save(window, QStringLiteral("briefing-panel-states"));

    // The endless reply would keep the run alive, but its engine and view model end with this
    // function, so the run is cancelled and brought to its end first, with the clock moving on
    // meanwhile.
    thinking.cancel();
    EXPECT_TRUE(kr::test::processEventsUntil([&] {
        thinkingEngine->advance(1);
        return draft->done;
    }));
}
