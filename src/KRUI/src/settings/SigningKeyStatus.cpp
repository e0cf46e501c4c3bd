/*
 * Checks on a worker whether the PDF signing key is usable and turns the outcome into a line of
 * text for the settings. Each check takes a new generation number, and only the latest one may
 * store its status and emit changed(). Until a first result is stored, line() gives the checking
 * text; during a later check it keeps giving the previous result.
 */
#include "settings/SigningKeyStatus.h"

#include "KRCore/Messages.h"
#include "KRCore/SerialExecutor.h"
#include "KRMarks/PDFMark.h"

#include <QFutureWatcher>

namespace kr::ui {

namespace {

kr::SerialExecutor& keysExecutor() {
    static kr::SerialExecutor executor(QStringLiteral("mark keys"));
    return executor;
}

// A path as a shell reads it back whatever it holds.
QString shellQuoted(const QString& path) {
    QString quoted = path;
    // Inside single quotes a shell takes everything literally except the quote itself, so each one
    // closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

SigningKeyStatus::SigningKeyStatus(QObject* parent) : QObject(parent) {}

void SigningKeyStatus::check() {
    // If a second check starts while the first runs, the first holds 1 and the counter is 2, so
    // the first result is dropped.
    const int generation = ++generation_;
    auto* watcher = new QFutureWatcher<MarkKeys::PdfKeyStatus>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Deletion waits for the event loop because the watcher is still emitting this signal. It
        // stands before the early return so that dropped checks free their watcher too.
        watcher->deleteLater();
        // A later check has the newer word.
        if (generation != generation_ || watcher->future().resultCount() == 0)
            return;
        status_ = watcher->result();
        emit changed();
    });
    // The future is set after connecting, so a check that ends at once is still reported.
    watcher->setFuture(
        keysExecutor().run([] { return MarkKeys::pdfSigningKeyStatus(PDFMark::version); }));
}

QString SigningKeyStatus::line() const {
    return status_ ? line(*status_) : checkingLine();
}

QString SigningKeyStatus::checkingLine() {
    return KestrelRoom::tr("Checking the key that signs PDF AI statements…");
}

QString SigningKeyStatus::line(const MarkKeys::PdfKeyStatus& status) {
    using State = MarkKeys::PdfKeyState;
    const QString version = QString::number(PDFMark::version);
    const QString file = QString::fromStdString(status.file);
    switch (status.state) {
    case State::ready:
        return KestrelRoom::tr("Exported PDFs with a briefing carry a signed AI statement.");
    case State::noKey:
        return KestrelRoom::tr(
            "No signing key is configured, so exported PDFs carry no signed AI statement.");
    case State::unreadable:
        return KestrelRoom::tr("The signing key in %1 can't be read, so exported "
                               "PDFs carry no signed AI statement.")
            .arg(file);
    // The path is quoted because the user is meant to paste the command into a shell, where a
    // space would otherwise split it.
    case State::readableByOthers:
        return KestrelRoom::tr("The key file can be read by other users, so exported PDFs "
                               "carry no signed AI statement. Make it private with: chmod "
                               "600 %1")
            .arg(shellQuoted(file));
    case State::notPublished:
        return KestrelRoom::tr("No published key of version %1 is configured, "
                               "so exported PDFs carry no signed AI statement.")
            .arg(version);
    // Leaves the switch for the return below, which also gives the function a result for a value
    // that no case lists.
    case State::mismatch:
        break;
    }
    return KestrelRoom::tr("The signing key does not match the published key of "
                           "version %1, so exported PDFs carry no signed AI "
                           "statement.")
        .arg(version);
}

} // namespace kr::ui
