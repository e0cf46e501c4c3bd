// Exporting long sessions. An eight-hour recording is about 350,000 characters
// of transcript; with its translation printed below it, twice that. Figures:
//   pdf_export_s_350k          wall time of a PDF export with a briefing, from
//                              the chosen file to the signed file on disk
//   pdf_export_growth          that time at 700,000 characters ÷ at 350,000:
//                              the median over nine rounds of the two sizes
//                              exported back to back, in alternating order,
//                              so that a change of the machine's load between
//                              rounds does not enter the ratio
//   markdown_ms_10k_paragraphs the Markdown file of a translated session of
//                              10,000 paragraphs (table layout)
//   export_gui_block_ms_700k   the longest stretch the GUI thread does not get
//                              to its event loop during a 700,000-character
//                              PDF export
// plus processor-time forms of the first two and of the GUI thread's share
// (shared machines stretch wall times unevenly), the exported file's size and
// the process's peak resident size.
#include "BenchSupport.h"
#include "KRDocuments/TranscriptExport.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "KRMarks/MarkKeys.h"
#include "SpeechText.h"
#include "StallMeter.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <time.h>

using namespace kr;
using kr::bench::Clock;
using kr::bench::median;
using kr::bench::secondsSince;

namespace {

// Speech-like text of about `characters` characters: sentences of 6 to 18
// words, a paragraph break after every `sentencesPerParagraph` sentences.
QString speech(qsizetype characters, int sentencesPerParagraph, unsigned seed) {
    std::mt19937 rng(seed);
    QString out;
    out.reserve(characters + 200);
    int sentences = 0;
    while (out.size() < characters) {
        kr::bench::appendSentence(out, rng);
        out +=
            ++sentences % sentencesPerParagraph == 0 ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return out.trimmed();
}

QString briefing() {
    QString b = QStringLiteral("## Summary\n\n");
    b += speech(1500, 100, 7);
    b += QStringLiteral("\n\n## Action Items\n\n");
    for (int i = 0; i < 12; ++i)
        b += QStringLiteral("- ") + speech(80, 100, 100 + i) + u'\n';
    return b;
}

TranscriptExport::Document session(qsizetype characters) {
    TranscriptExport::Document d;
    d.title = QStringLiteral("All-day planning workshop");
    d.date = kr::Date::fromUnixSeconds(1709649000);
    d.duration = 8 * 3600;
    d.transcript = speech(characters, 5, 1);
    d.paragraphStarts = {0.0};
    d.briefing = briefing();
    return d;
}

// The interface's secondary text on paper: black at the strength of its
// secondary labels.
QColor printedSecondary() {
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

TranscriptExport::Options everything() {
    TranscriptExport::Options o;
    o.includeTranscript = true;
    o.includeBriefing = true;
    o.includeTranslation = true;
    o.includeDisclaimer = true;
    return o;
}

// Processor time in seconds: of this thread, or of the whole process. Shared
// machines stretch wall times unevenly; processor time shows the work itself.
double cpuSeconds(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;     // the process's, every thread together
    double longestBlockMs = 0; // wall time
    double callCpuMs = 0;      // the GUI thread's processor time in the call
    TranscriptExportWriter::PDFOutcome outcome = TranscriptExportWriter::PDFOutcome::failed;
};

// One PDF export as the save flow starts it, the event loop running meanwhile.
// A timer on the GUI thread asks for a turn every millisecond; the longest gap
// between two turns (the call itself included) is how long the interface
// could not answer.
Run exportOnce(const TranscriptExport::Document& document, const QString& path) {
    Run run;
    kr::bench::StallMeter watch;

    QEventLoop loop;
    bool finished = false;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    watch.start();
    const double callStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto job = TranscriptExportWriter::writePDF(document, everything(), 13, printedSecondary(),
                                                QSizeF(612, 792), path, {});
    run.callCpuMs = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - callStart) * 1000;
    // What the call did before handing the work on.
    watch.tick();
    auto done = job.then([&](TranscriptExportWriter::PDFOutcome outcome) {
        run.outcome = outcome;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    run.seconds = secondsSince(start);
    run.cpuSeconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    watch.stop();
    run.longestBlockMs = watch.longestMs();
    return run;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The Markdown file of a translated session of `count` paragraphs of five
// sentences (table layout); the median time in milliseconds.
double markdownMs(int count, qsizetype& paragraphs, qsizetype& length) {
    TranscriptExport::Document d = session(0);
    d.transcript = speech(qsizetype(count) * 5 * 80, 5, 2);
    d.translatedTranscript = speech(qsizetype(count) * 5 * 80, 5, 3);
    d.targetLanguage = QStringLiteral("de");
    paragraphs = d.transcript.count(QStringLiteral("\n\n")) + 1;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const QString md =
            TranscriptExport::markdown(d, everything(), TranscriptExport::BilingualLayout::table);
        times.push_back(secondsSince(start) * 1000);
        length = md.size();
    }
    return median(times);
}

void markdownFigures() {
    qsizetype paragraphs = 0, length = 0;
    const double half = markdownMs(5000, paragraphs, length);
    const double full = markdownMs(10000, paragraphs, length);
    std::printf("markdown_ms_10k_paragraphs: %.1f ms\n", full);
    std::printf("markdown_paragraphs: %lld count\n", static_cast<long long>(paragraphs));
    std::printf("markdown_characters: %lld chars\n", static_cast<long long>(length));
    std::printf("markdown_growth: %.2f ratio\n", full / half);
}

bool pdfFigures(const QString& folder) {
    // Throw-away keys: the benchmark never sees a real one.
    kr::Ed25519Seed seed{};
    std::random_device rd;
    for (auto& b : seed)
        b = static_cast<unsigned char>(rd());
    const std::string pk = kr::markcrypto::base64(kr::markcrypto::publicKey(seed));
    const QString keyPath = folder + "/pdf.key";
    const QString publishedPath = folder + "/published.keys";
    if (!writeFile(keyPath, QByteArray::fromStdString(kr::markcrypto::base64(seed))) ||
        !writeFile(publishedPath, QByteArray::fromStdString("pdf-statement 1 " + pk + "\n")))
        return false;
    kr::MarkKeys::Files keys;
    keys.pdfSigningKey = keyPath.toStdString();
    keys.publishedKeys = publishedPath.toStdString();
    kr::MarkKeys::setFiles(keys);

    // A short export first, so that fonts are loaded before anything is timed.
    const QString path = folder + "/session.pdf";
    if (exportOnce(session(5000), path).outcome != TranscriptExportWriter::PDFOutcome::written)
        return false;

    // Each round exports both sizes back to back, the smaller one first in
    // even rounds and the larger one first in odd rounds, so that neither
    // size always follows the other.
    constexpr int rounds = 9;
    const TranscriptExport::Document smallSession = session(350000);
    const TranscriptExport::Document largeSession = session(700000);
    std::vector<double> at350, at700, cpu350, cpu700, growth, cpuGrowth, blocks, calls;
    qint64 bytes700 = 0;
    for (int i = 0; i < rounds; ++i) {
        Run small, large;
        if (i % 2 == 0) {
            small = exportOnce(smallSession, path);
            large = exportOnce(largeSession, path);
            bytes700 = QFileInfo(path).size();
        } else {
            large = exportOnce(largeSession, path);
            bytes700 = QFileInfo(path).size();
            small = exportOnce(smallSession, path);
        }
        if (small.outcome != TranscriptExportWriter::PDFOutcome::written ||
            large.outcome != TranscriptExportWriter::PDFOutcome::written)
            return false;
        at350.push_back(small.seconds);
        at700.push_back(large.seconds);
        cpu350.push_back(small.cpuSeconds);
        cpu700.push_back(large.cpuSeconds);
        growth.push_back(large.seconds / small.seconds);
        cpuGrowth.push_back(large.cpuSeconds / small.cpuSeconds);
        blocks.push_back(large.longestBlockMs);
        calls.push_back(large.callCpuMs);
    }
    std::printf("pdf_export_s_350k: %.2f s\n", median(at350));
    std::printf("pdf_export_s_700k: %.2f s\n", median(at700));
    std::printf("pdf_export_growth: %.2f ratio\n", median(growth));
    std::printf("pdf_export_cpu_s_350k: %.2f s\n", median(cpu350));
    std::printf("pdf_export_cpu_growth: %.2f ratio\n", median(cpuGrowth));
    std::printf("pdf_export_file_mb_700k: %.1f MB\n", double(bytes700) / 1e6);
    std::printf("export_gui_block_ms_700k: %.1f ms\n",
                *std::max_element(blocks.begin(), blocks.end()));
    std::printf("export_gui_call_cpu_ms_700k: %.1f ms\n", median(calls));
    return true;
}

} // namespace

// Arguments: "pdf" or "markdown" runs only those figures; none runs both.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if ((only.isEmpty() || only == "pdf") && !pdfFigures(dir.path()))
        return 1;
    if (only.isEmpty() || only == "markdown")
        markdownFigures();
    std::printf("peak_rss_mb: %.0f MB\n", double(kr::bench::statusKiB("VmHWM")) / 1024);
    return 0;
}
