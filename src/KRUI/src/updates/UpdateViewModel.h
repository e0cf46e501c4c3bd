#pragma once

#include "updates/UpdateCheckClient.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace kr::ui {

// The one model of the update check, shared by the menu item and the Updates
// section. A check runs only when asked; nothing is persisted.
class UpdateViewModel : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { idle, checking, upToDate, available, failed };
        Kind kind = Kind::idle;
        UpdateRelease release; // available
        QString failure;       // failed: the message shown, fixed when the check ended

        static Status idle() { return {}; }
        static Status checking() { return {Kind::checking, {}, {}}; }
        static Status upToDate() { return {Kind::upToDate, {}, {}}; }
        static Status available(UpdateRelease r) { return {Kind::available, std::move(r), {}}; }
        static Status failed(QString message) { return {Kind::failed, {}, std::move(message)}; }
        friend bool operator==(const Status&, const Status&) = default;
    };
    using Opener = std::function<void(const QUrl&)>;

    // A version name longer than this is cut where it is shown.
    static constexpr int shownVersionLength = 64;

    // open defaults to the desktop's handler for web addresses (the browser).
    UpdateViewModel(UpdateCheckClient client, std::optional<QDateTime> buildDate, Opener open = {},
                    QObject* parent = nullptr);

    const Status& status() const { return status_; }
    bool isChecking() const { return status_.kind == Status::Kind::checking; }
    bool isConfigured() const { return client_.isConfigured(); }
    // The status line in the interface language; none before the first check.
    std::optional<QString> message() const;

    // Never throws: every failure ends in a failed status with its message.
    // When checks overlap, the one started last decides the status.
    QCoro::Task<void> check();

    void download(const UpdateRelease& release);
    // Opens the downloads page; does nothing when the build names none.
    void openArchive();
    bool hasArchive() const;

    static QString shownVersion(const QString& version);

signals:
    void statusChanged();

private:
    void setStatus(Status status);

    UpdateCheckClient client_;
    std::optional<QDateTime> buildDate_;
    Opener open_;
    Status status_;
    quint64 generation_ = 0;
};

} // namespace kr::ui
