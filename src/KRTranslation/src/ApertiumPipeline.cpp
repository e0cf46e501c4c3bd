/*
 * Runs the programs of one Apertium mode as a chain of long-lived processes and sends texts
 * through it one after another. The first request reads the mode file into stages and starts them.
 * Each text is then escaped, written with a numbered end mark and queued; output is cut at these
 * marks and answers the queue from the front, so both must stay in the same order. One timer
 * watches the front request, another stops the chain when nothing waits. If the stages cannot be
 * read, each text gets an apertium process of its own. A failure in the chain fails all waiting
 * requests together.
 */
#include "ApertiumPipeline.h"

#include "KRCore/Cancellation.h"
#include "KRTranslation/TranslationError.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>

namespace kr::translation {

namespace {

// The programs need a UTF-8 locale to read and write anything but ASCII.
QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG and the other LC_ variables the user may have set.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// The parent owns the process. Error output is discarded, so what the programs print there never
// mixes with a translation.
QProcess* makeProcess(QObject* parent) {
    auto* p = new QProcess(parent);
    p->setProcessEnvironment(programEnvironment());
    p->setStandardErrorFile(QProcess::nullDevice());
    return p;
}

std::exception_ptr errorOf(int code) {
    return std::make_exception_ptr(TranslationError(static_cast<TranslationError::Code>(code)));
}

// Whether the process ends within the limit; false when it is not running or
// fails to start. QCoro's own wait for a process is a coroutine compiled into
// its library, and a coroutine of one compiler cannot await a task of another
// (GCC and Clang place the promise differently in the frame); the future
// awaited here is a template compiled with the caller. Its signals carry no
// private tag, which QCoro's signal awaiter would pass on as a null reference.
QCoro::Task<bool> processEnds(QProcess& process, std::chrono::milliseconds limit) {
    // A process that failed to start at once is already not running and will send no further
    // signal; without this check the wait would last to the limit.
    if (process.state() == QProcess::NotRunning)
        co_return false;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> ended = promise->future();
    promise->start();
    // The end, a failed start and the timer may each call this; the first one decides and the
    // later ones are ignored, as a promise takes one result here.
    auto settle = [promise](bool finished) {
        if (promise->future().isFinished())
            return;
        promise->addResult(finished);
        promise->finish();
    };
    // The connections and the timer end with this wait.
    QObject scope;
    QObject::connect(&process, &QProcess::finished, &scope, [settle] { settle(true); });
    QObject::connect(&process, &QProcess::errorOccurred, &scope,
                     [settle](QProcess::ProcessError error) {
                         // Other errors do not settle the wait: a crash, for one, is followed by
                         // finished(), which does.
                         if (error == QProcess::FailedToStart)
                             settle(false);
                     });
    QTimer::singleShot(limit, &scope, [settle] { settle(false); });
    co_return co_await ended;
}

} // namespace

ApertiumPipeline::ApertiumPipeline(QString modeFile, QString modeName,
                                   std::chrono::milliseconds idleStop,
                                   std::chrono::milliseconds requestTimeout, QObject* parent)
    : QObject(parent), modeFile_(std::move(modeFile)), modeName_(std::move(modeName)),
      requestTimeout_(requestTimeout) {
    // The limit belongs to the front request, but its expiry fails the whole queue: the later
    // answers can only come after the one that is stuck.
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this,
            [this] { failAll(static_cast<int>(TranslationError::Code::timedOut)); });
    idle_.setSingleShot(true);
    idle_.setInterval(idleStop);
    connect(&idle_, &QTimer::timeout, this, [this] {
        // A request may have been queued by the time the timer fires, and stopping the chain then
        // would lose its answer.
        if (pending_.empty())
            stopProcesses();
    });
}

ApertiumPipeline::~ApertiumPipeline() {
    // Callers still waiting get an exception instead of a wait without end, and the processes are
    // stopped.
    failAll(static_cast<int>(TranslationError::Code::programFailed));
}

// MARK: the stream format

QByteArray ApertiumPipeline::deformat(const QString& text) {
    // Escapes what the stream format reads as markup, so "a/b" becomes "a\/b" and a line break
    // becomes "[", the break, "]". Zero characters are dropped because translate() ends each
    // request with one. Escaping the brackets also keeps a text from spelling an end mark:
    // "[<kr:1>]" in the text is written with a backslash before each of its four brackets.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
        case u'[':
        case u']':
        case u'^':
        case u'$':
        case u'/':
        case u'@':
        case u'<':
        case u'>':
        case u'{':
        case u'}':
            out += u'\\';
            out += c;
            break;
        case u'\n':
        case u'\r':
        case u'\t':
        case u'~':
            // Kept verbatim as format blanks, which pass through untouched.
            out += u'[';
            out += c;
            out += u']';
            break;
        case 0:
            break;
        default:
            out += c;
        }
    }
    return out.toUtf8();
}

// Undoes deformat(): a backslash goes and the character after it stays, and the brackets around a
// blank go while its content stays. Zero characters are skipped; the one that closed the previous
// request can stand before this answer.
QString ApertiumPipeline::reformat(const QByteArray& stream) {
    const QString s = QString::fromUtf8(stream);
    QString out;
    out.reserve(s.size());
    bool inBlank = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Tested before the brackets, so an escaped "]" inside a blank does not close it. A lone
        // backslash at the very end is kept as text.
        if (c == u'\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (c.unicode() == 0) {
            continue;
        } else if (!inBlank && c == u'[') {
            inBlank = true;
        } else if (inBlank && c == u']') {
            inBlank = false;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits a shell-like command line into one word list per program without running a shell. "a $1
// 'b c' | d $2" gives {a, -n, b c} and {d}. Shell syntax beyond single quotes, pipes, $1 and $2
// yields none, as does an empty stage, so a line that is not fully understood is not run in part.
std::optional<std::vector<QStringList>> ApertiumPipeline::parseStages(const QString& pipeline) {
    static const QRegularExpression programName(QStringLiteral("^[A-Za-z0-9._+-]+$"));
    std::vector<QStringList> stages(1);
    QString token;
    bool inToken = false;
    auto closeToken = [&]() -> bool {
        if (!inToken)
            return true;
        inToken = false;
        QString word = std::exchange(token, QString());
        if (word == u"$1")
            word = QStringLiteral("-n"); // no marks on unknown words
        else if (word == u"$2")
            return true; // the tagger's extra option: none
        stages.back() << word;
        return true;
    };
    for (qsizetype i = 0; i < pipeline.size(); ++i) {
        const QChar c = pipeline[i];
        if (c == u'\'') {
            const qsizetype close = pipeline.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            // Quoted text is added to the current word as it stands, spaces included. Setting
            // inToken makes even '' count as a word.
            token += QStringView(pipeline).mid(i + 1, close - i - 1);
            inToken = true;
            i = close;
        } else if (c == u'|') {
            closeToken();
            if (stages.back().isEmpty())
                return std::nullopt;
            stages.emplace_back();
        } else if (c.isSpace()) {
            closeToken();
        } else if (c == u'$') {
            // Accepted only as a word of its own, followed by white space or the end: "x$1" and
            // "$1x" are both refused.
            if (i + 1 >= pipeline.size() || (pipeline[i + 1] != u'1' && pipeline[i + 1] != u'2') ||
                inToken || (i + 2 < pipeline.size() && !pipeline[i + 2].isSpace()))
                return std::nullopt;
            token = pipeline.mid(i, 2);
            inToken = true;
            ++i;
        } else if (QStringView(u"\"`;&<>()\\*?~{}#!").contains(c)) {
            return std::nullopt;
        } else {
            token += c;
            inToken = true;
        }
    }
    closeToken();
    // Catches empty input and a trailing pipe, which the check inside the loop does not see.
    if (stages.back().isEmpty())
        return std::nullopt;
    // The name may hold no slash or space, so readStages() looks a program up on the search path
    // and not at a location given by the mode file.
    for (const QStringList& stage : stages)
        if (!programName.match(stage.first()).hasMatch())
            return std::nullopt;
    return stages;
}

// MARK: running

QCoro::Task<std::optional<std::vector<QStringList>>> ApertiumPipeline::readStages() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("apertium-wblank-mode"));
    if (tool.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(programEnvironment());
    process.start(tool, {QStringLiteral("-z"), modeFile_});
    // The wait is limited to ten seconds. None from here on makes ensureStarted() fall back to one
    // process per text.
    const bool finished = co_await processEnds(process, std::chrono::milliseconds(10000));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    auto stages = parseStages(QString::fromUtf8(process.readAllStandardOutput()).trimmed());
    if (!stages)
        co_return std::nullopt;
    for (QStringList& stage : *stages) {
        const QString path = QStandardPaths::findExecutable(stage.first());
        if (path.isEmpty())
            co_return std::nullopt;
        // The program is replaced by its full path, so all stages are known to exist before the
        // first is started.
        stage.first() = path;
    }
    co_return stages;
}

// Leaves the pipeline either started or set to one-shot mode. Reading the stages suspends, so
// requests that arrive meanwhile wait for that same start instead of launching a second chain.
QCoro::Task<void> ApertiumPipeline::ensureStarted() {
    if (oneShot_ || isRunning())
        co_return;
    if (starting_) {
        auto waiter = std::make_shared<QPromise<void>>();
        waiter->start();
        startWaiters_.push_back(waiter);
        QFuture<void> started = waiter->future();
        co_await started;
        co_return;
    }
    starting_ = true;
    QPointer<ApertiumPipeline> self(this);
    auto reading = readStages();
    const auto stages = co_await std::move(reading);
    // The pipeline may have been destroyed during the wait; its members must not be touched then.
    if (!self)
        co_return;
    starting_ = false;
    if (stages)
        startProcesses(*stages);
    else
        oneShot_ = true;
    // Released only after the outcome is set, so a resumed waiter finds either the chain or
    // oneShot_. The list is emptied first, so no waiter is finished twice.
    for (auto& waiter : std::exchange(startWaiters_, {}))
        waiter->finish();
}

void ApertiumPipeline::startProcesses(const std::vector<QStringList>& stages) {
    // All processes are created and linked before any is started, because QProcess sets up the
    // pipe between two of them at their start.
    for (size_t i = 0; i < stages.size(); ++i) {
        QProcess* p = makeProcess(this);
        if (!processes_.empty())
            processes_.back()->setStandardOutputProcess(p);
        processes_.push_back(p);
    }
    for (size_t i = 0; i < stages.size(); ++i) {
        QProcess* p = processes_[i];
        // The chain is useless once a single stage is gone, so an error or exit of any stage fails
        // all waiting requests and stops the rest.
        connect(p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
            failAll(static_cast<int>(TranslationError::Code::programFailed));
        });
        connect(p, &QProcess::finished, this, [this](int, QProcess::ExitStatus) {
            failAll(static_cast<int>(TranslationError::Code::programFailed));
        });
        p->start(stages[i].first(), stages[i].mid(1));
    }
    // The other stages write straight into their successor; only the last one has output to read
    // here.
    connect(processes_.back(), &QProcess::readyReadStandardOutput, this,
            &ApertiumPipeline::readOutput);
}

QCoro::Task<QString> ApertiumPipeline::translate(QString text, std::stop_token stop) {
    throwIfCancelled(stop);
    // Stopped before the first suspension, so the idle timer cannot end the chain while this
    // request is on its way.
    idle_.stop();
    QPointer<ApertiumPipeline> self(this);
    auto starting = ensureStarted();
    co_await std::move(starting);
    if (!self)
        throw TranslationError(TranslationError::Code::programFailed);
    // Starting may have taken seconds; a request cancelled meanwhile is not written at all.
    throwIfCancelled(stop);
    if (oneShot_) {
        auto once = translateOnce(std::move(text), std::move(stop));
        co_return co_await std::move(once);
    }
    if (!isRunning())
        throw TranslationError(TranslationError::Code::programFailed);

    Request request;
    // The number grows with every request, so a mark is matched to its own request. The mark is
    // added after deformat(), which leaves its brackets unescaped and lets it travel as a format
    // blank.
    request.endMark =
        QByteArrayLiteral("[<kr:") + QByteArray::number(++nextRequest_) + QByteArrayLiteral(">]");
    request.length = text.size();
    request.promise = std::make_shared<QPromise<QString>>();
    request.promise->start();
    QFuture<QString> answer = request.promise->future();
    // Writing and queueing happen without a suspension between them, which keeps the queue in the
    // order of the stream.
    processes_.front()->write(deformat(text) + request.endMark + '\0');
    pending_.push_back(request);
    // With others ahead, the timer is already running for the front request and must not be
    // restarted by new arrivals.
    if (pending_.size() == 1)
        armTimeout();

    // A stop leaves the request in the stream (its answer is read and dropped)
    // and ends the wait at once.
    std::weak_ptr<QPromise<QString>> weak = request.promise;
    // The callback runs on whichever thread requests the stop, so the promise is finished through
    // the pipeline's event loop. The answer may have come first, hence the check there.
    std::stop_callback onStop(stop, [weak, self] {
        QMetaObject::invokeMethod(
            self.data(),
            [weak] {
                if (auto promise = weak.lock(); promise && !promise->future().isFinished()) {
                    promise->setException(std::make_exception_ptr(CancellationError()));
                    promise->finish();
                }
            },
            Qt::QueuedConnection);
    });
    co_return co_await answer;
}

void ApertiumPipeline::readOutput() {
    if (processes_.empty())
        return;
    output_ += processes_.back()->readAllStandardOutput();
    // One read can hold several answers or a part of one. From "Hola[<kr:1>]" followed by the
    // start of another answer, "Hola" is delivered and the remainder stays in output_ until its
    // own mark arrives.
    while (!pending_.empty()) {
        const Request& head = pending_.front();
        const qsizetype at = output_.indexOf(head.endMark);
        if (at < 0)
            break;
        const QString answer = reformat(output_.left(at));
        output_.remove(0, at + head.endMark.size());
        // Copied before pop_front(), which destroys the request that head refers to.
        const auto promise = head.promise;
        pending_.pop_front();
        if (!promise->future().isFinished()) {
            promise->addResult(answer);
            promise->finish();
        }
        // The next request now leads the queue and gets its full time from this moment.
        armTimeout();
    }
    if (pending_.empty()) {
        output_.clear();
        idle_.start();
    }
}

void ApertiumPipeline::armTimeout() {
    if (pending_.empty()) {
        timeout_.stop();
        return;
    }
    // One millisecond is added per UTF-16 unit of the text, so 2000 units extend the limit by two
    // seconds.
    timeout_.start(requestTimeout_ + std::chrono::milliseconds(pending_.front().length));
}

// The queue is emptied before the promises are finished, and a cancelled request, already
// finished, is passed over. With the processes gone as well, the next translate() goes through a
// new start.
void ApertiumPipeline::failAll(int code) {
    timeout_.stop();
    const std::exception_ptr error = errorOf(code);
    for (Request& r : std::exchange(pending_, {})) {
        if (!r.promise->future().isFinished()) {
            r.promise->setException(error);
            r.promise->finish();
        }
    }
    stopProcesses();
}

void ApertiumPipeline::stopProcesses() {
    idle_.stop();
    output_.clear();
    for (QProcess* p : std::exchange(processes_, {})) {
        // Disconnected before the kill; otherwise the finished() signal would call failAll() and
        // come back here.
        p->disconnect(this);
        p->kill();
        p->waitForFinished(1000);
        // Deletion is deferred because this can run inside a signal of the very process being
        // removed.
        p->deleteLater();
    }
}

// The fallback without a chain: one apertium process for this text. The text is written unescaped,
// as the txt format option leaves the escaping to apertium, and -u leaves out the marks on unknown
// words, as -n does in the chain.
QCoro::Task<QString> ApertiumPipeline::translateOnce(QString text, std::stop_token stop) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("apertium"));
    if (program.isEmpty())
        throw TranslationError(TranslationError::Code::programFailed);
    QProcess process;
    process.setProcessEnvironment(programEnvironment());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The data folder is the one that holds the pair's mode file.
    QDir data = QFileInfo(modeFile_).absoluteDir();
    // One level above the mode file's own folder: for data/modes/eng-spa.mode this is data.
    data.cdUp();
    process.start(program, {QStringLiteral("-d"), data.path(), QStringLiteral("-u"),
                            QStringLiteral("-f"), QStringLiteral("txt"), modeName_});
    process.write(text.toUtf8());
    // Closing the input tells the program that the text is complete; it would otherwise wait for
    // more.
    process.closeWriteChannel();
    // Declared after the process, so it is removed first and cannot refer to a destroyed one. The
    // kill is queued because the stop may come from another thread.
    std::stop_callback onStop(stop, [&process] {
        QMetaObject::invokeMethod(
            &process, [&process] { process.kill(); }, Qt::QueuedConnection);
    });
    const auto limit = requestTimeout_ + std::chrono::milliseconds(text.size());
    const bool finished = co_await processEnds(process, limit);
    // Checked before the exit status: a stop kills the process, which would otherwise be reported
    // as a program failure.
    throwIfCancelled(stop);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        throw TranslationError(TranslationError::Code::timedOut);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw TranslationError(TranslationError::Code::programFailed);
    co_return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace kr::translation
