#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QProcess;

namespace kr::translation {

// One language pair's programs, kept running and fed request after request.
//
// The pair's mode file names a pipeline of programs; the pipeline in its
// null-flush form (every program flushes its output at a NUL character) comes
// from apertium-wblank-mode, is parsed into argument lists, and each program is
// started directly, its output piped into the next. A request is the text in
// Apertium's stream format (special characters escaped, line breaks kept as
// format blanks), then a format blank that marks its end, then a NUL; its answer
// is everything the last program writes before that mark. Answers come back in
// request order, so requests may follow each other without waiting.
//
// When the pipeline cannot be read, every request runs the whole translation
// command on its own instead. A request that fails (a program that stops or
// cannot start, no answer in time) fails every request still waiting, and the
// programs are started again for the next one.
class ApertiumPipeline : public QObject {
    Q_OBJECT

public:
    ApertiumPipeline(QString modeFile, QString modeName, std::chrono::milliseconds idleStop,
                     std::chrono::milliseconds requestTimeout, QObject* parent = nullptr);
    ~ApertiumPipeline() override;

    QCoro::Task<QString> translate(QString text, std::stop_token stop);
    bool isRunning() const { return !processes_.empty(); }
    // Whether each request runs the whole translation command on its own.
    bool isOneShot() const { return oneShot_; }

    // The stages of a null-flush pipeline as program names and arguments; none
    // when the text holds anything but plain words, single-quoted words and
    // the mode's two parameters.
    static std::optional<std::vector<QStringList>> parseStages(const QString& pipeline);
    // Plain text into the stream format, and the stream format back.
    static QByteArray deformat(const QString& text);
    static QString reformat(const QByteArray& stream);

private:
    struct Request {
        QByteArray endMark;
        qsizetype length = 0;
        std::shared_ptr<QPromise<QString>> promise;
    };

    QCoro::Task<void> ensureStarted();
    QCoro::Task<std::optional<std::vector<QStringList>>> readStages();
    void startProcesses(const std::vector<QStringList>& stages);
    QCoro::Task<QString> translateOnce(QString text, std::stop_token stop);
    void readOutput();
    void armTimeout();
    void failAll(int code);
    void stopProcesses();

    QString modeFile_;
    QString modeName_;
    std::chrono::milliseconds requestTimeout_;
    bool oneShot_ = false;
    bool starting_ = false;
    std::vector<std::shared_ptr<QPromise<void>>> startWaiters_;
    std::vector<QProcess*> processes_;
    std::deque<Request> pending_;
    QByteArray output_;
    quint64 nextRequest_ = 0;
    QTimer timeout_;
    QTimer idle_;
};

} // namespace kr::translation
