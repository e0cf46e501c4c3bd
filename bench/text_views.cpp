// The transcript and briefing views at the size of a two-hour meeting
// (150,000 characters) and four times that: formatting the growing transcript,
// laying out an appended paragraph, searching both panes, and one streamed
// token of an 8,000-character briefing, rendering included. Figures are the
// GUI thread's processor time, medians of repeated runs.
#include "BenchSupport.h"
#include "KRDocuments/TranscriptParagraphs.h"
#include "text/TranscriptSearchModel.h"
#include "KRUI/InsightViewModel.h"
#include "SpeechText.h"
#include "text/BriefingPanel.h"
#include "text/ParagraphColumn.h"
#include "text/ParagraphTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <time.h>

using namespace kr;
using namespace kr::ui;
using kr::bench::median;

namespace {

// Speech-like text: sentences of 6 to 18 words, no paragraphs of its own.
QString speech(qsizetype characters, unsigned seed) {
    std::mt19937 rng(seed);
    QString out;
    out.reserve(characters + 200);
    while (out.size() < characters) {
        kr::bench::appendSentence(out, rng);
        out += u' ';
    }
    return out;
}

// Processor time of this thread, in milliseconds. The machines that run the
// benchmarks are shared; time the thread did not run is not the views' cost.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double milliseconds(const std::function<void()>& f) {
    const double before = threadMilliseconds();
    f();
    return threadMilliseconds() - before;
}

double medianOf(int runs, const std::function<double()>& once) {
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(once());
    return median(v);
}

// A shown column holding a transcript of some size, to which paragraphs are
// appended.
struct Column {
    QWidget window;
    ParagraphColumn* column = new ParagraphColumn(&window);
    ParagraphColumn::Fields fields;
    QString paragraph = TranscriptParagraphs::formattedTranscript(speech(800, 9), false);

    explicit Column(qsizetype characters) {
        window.resize(720, 900);
        column->setGeometry(0, 0, 720, 900);
        window.show();
        fields.text = TranscriptParagraphs::formattedTranscript(speech(characters, 3), false);
        column->apply(fields);
        QCoreApplication::processEvents();
    }
    // One paragraph appended: the edit, the layout it causes and the repaint.
    double append() {
        fields.text += QStringLiteral("\n\n") + paragraph;
        return milliseconds([&] {
            column->apply(fields);
            column->textView()->document()->documentLayout()->documentSize();
            column->textView()->viewport()->repaint();
        });
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype size = 150000;

    const QString transcript = speech(size, 1);
    TranscriptParagraphs::formattedTranscript(transcript, false); // warm the tables
    const double format = medianOf(15, [&] {
        return milliseconds([&] { TranscriptParagraphs::formattedTranscript(transcript, false); });
    });
    const double ends = medianOf(15, [&] {
        return milliseconds([&] { TranscriptParagraphs::paragraphEnds(transcript, false); });
    });

    // Both panes of an area (an original and a translation-sized text), new
    // texts every time, as while a live transcript grows.
    const QString original = TranscriptParagraphs::formattedTranscript(transcript, false);
    const QString translation = TranscriptParagraphs::formattedTranscript(speech(size, 2), false);
    const auto searchCost = [&](const QString& needle) {
        return medianOf(9, [&] {
            TranscriptSearchModel model;
            model.setQuery(needle);
            const QStringList panes{original + QChar(u' '), translation + QChar(u' ')};
            return milliseconds([&] { model.results(panes); });
        });
    };
    const double searchShort = searchCost(QStringLiteral("e"));
    const double searchLong = searchCost(QStringLiteral("budget"));

    // The two sizes take turns, so that the machine's moods fall on both.
    Column small(size), large(4 * size);
    std::vector<double> smallCosts, largeCosts;
    for (int run = 0; run < 41; ++run) {
        smallCosts.push_back(small.append());
        largeCosts.push_back(large.append());
    }
    const double append150 = median(smallCosts);
    const double append600 = median(largeCosts);

    // A briefing of 8,000 characters streaming into the briefing panel.
    InsightViewModel insight(nullptr, 40000);
    BriefingPanel panel(&insight);
    panel.resize(520, 700);
    panel.show();
    QString briefing = QStringLiteral("## Summary\n\n");
    for (int i = 0; briefing.size() < 8000; ++i)
        briefing +=
            (i % 9 == 0 ? QStringLiteral("\n\n## Section %1\n\n").arg(i) : QStringLiteral("- ")) +
            speech(160, 20 + i).trimmed() + u'\n';
    insight.show(briefing, std::nullopt);
    QCoreApplication::processEvents();
    // A token: the model's output changes, the panel renders it, the layout
    // settles, the view follows the newest line and the event loop paints what
    // changed. Painting waits for the window's next frame, so the figure is the
    // processor time the GUI thread spends per token, idle time left out.
    QScrollBar* bar = panel.outputArea()->verticalScrollBar();
    int token = 0;
    const double streamed = medianOf(41, [&] {
        briefing += (token++ % 2 ? QStringLiteral(" **next") : QStringLiteral(" word"));
        const double before = threadMilliseconds();
        insight.show(briefing, std::nullopt);
        QCoreApplication::sendPostedEvents();
        bar->setValue(bar->maximum());
        QEventLoop frame;
        QTimer::singleShot(12, &frame, &QEventLoop::quit);
        frame.exec();
        return threadMilliseconds() - before;
    });
    // For comparison: painting the whole panel, as when the window is exposed.
    const double repaint = medianOf(11, [&] { return milliseconds([&] { panel.repaint(); }); });

    std::printf("format_transcript_ms_150k: %.3f ms\n", format);
    std::printf("paragraph_ends_ms_150k: %.3f ms\n", ends);
    std::printf("append_layout_ms_150k: %.3f ms\n", append150);
    std::printf("append_layout_ms_600k: %.3f ms\n", append600);
    std::printf("search_1char_ms_150k: %.3f ms\n", searchShort);
    std::printf("search_6char_ms_150k: %.3f ms\n", searchLong);
    std::printf("search_ms_150k: %.3f ms\n", std::max(searchShort, searchLong));
    std::printf("briefing_token_ms_8k: %.3f ms\n", streamed);
    std::printf("briefing_full_repaint_ms_8k: %.3f ms\n", repaint);
    std::printf("append_growth_ratio: %.3f ratio\n", append600 / append150);
    return 0;
}
