#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kr::ui {

// The close requests the window system sends to a window while a modal
// dialog blocks it. Qt drops those (a blocked window gets no close event),
// so a window manager's close button on that window would do nothing at all;
// whoever puts up the dialog decides here what such a request means. Only X11
// sends them through a path the application can see; on another platform
// this watches nothing.
class BlockedCloseRequests final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Watches `window` (a top-level) for as long as this object lives;
    // `onRequest` runs on the event loop after each request, not inside the
    // window system's event handling.
    BlockedCloseRequests(QWidget* window, std::function<void()> onRequest,
                         QObject* parent = nullptr);
    ~BlockedCloseRequests() override;

    // Whether requests can be seen on this platform.
    bool isWatching() const { return watching_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> onRequest_;
    quint32 protocols_ = 0;
    quint32 deleteWindow_ = 0;
    bool watching_ = false;
};

} // namespace kr::ui
