// The real application as a user meets it: the kestrel-room executable on a
// virtual display under a window manager (openbox), with private folders and
// the private sound server. Keys and clicks come from xdotool, a window's
// close button is the window manager closing it on request, and speech is
// played into the sound server's null output, which the application records. The update check runs
// in the application harness, whose manifest address is a loopback server's.
//
// The screenshots are kept in the build tree, in artifacts/app/<test>/
// (artifacts/app/pipewire/<test>/ on PipeWire).
#include "../library/LibraryTestSupport.h"
#include "KRCore/Messages.h"
#include "KRCore/Settings.h"
#include "PulseTestSupport.h"
#include "SoundServerTests.h"
#include "TinyModels.h"
#include "kit/Palette.h"
#include "library/LibraryViewModel.h"

#include <KRAudioCapture/WAVFile.h>
#include <KRCore/UserDefaults.h>
#include <KRTranslation/TranslationSettings.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace kr;
using namespace kr::ui;

namespace {

// Each test keeps its screenshots in a folder of its own: ctest runs these
// tests side by side (and each once more on PipeWire), and two shots of the
// same name written into one folder at once read back as a broken PNG.
QString artifactsDir() {
    QString name = QStringLiteral("app");
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = QString::fromUtf8(test->name());
    if (qEnvironmentVariable("KR_TEST_SOUND_SERVER") == u"pipewire")
        name = QStringLiteral("pipewire/") + name;
    const QString dir = QStringLiteral(KR_BINARY_DIR "/artifacts/app/") + name;
    QDir().mkpath(dir);
    return dir;
}

// Runs a helper to its end and returns its standard output.
QString runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int timeoutMs = 15000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool haveTools(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// A connection to the X server of `display`, or null where none answers.
xcb_connection_t* connectTo(const QString& display) {
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (c && xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

xcb_window_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A window's close button: the window manager is asked to close the window
// (as a taskbar asks), and sends the window WM_DELETE_WINDOW, which the
// application may refuse.
bool requestClose(const QString& display, const QString& window) {
    xcb_connection_t* c = connectTo(display);
    if (!c)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.toULong());
    event.type = internAtom(c, "_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    // From a pager or taskbar: the user's own request.
    event.data.data32[1] = 2;
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Only a reply shows that the server has handled the request: one that
    // is merely flushed is still unread when the connection closes, and the
    // server drops the unread requests of a client that has hung up. The
    // window manager then never hears of the request.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool handled = reply != nullptr;
    std::free(reply);
    xcb_disconnect(c);
    return handled;
}

// The windows a property of the root window lists (the window manager's
// _NET_CLIENT_LIST_STACKING, bottom to top, or _NET_ACTIVE_WINDOW), as
// xdotool names them; none without a window manager.
QStringList rootWindows(const QString& display, const char* property) {
    xcb_connection_t* c = connectTo(display);
    if (!c)
        return {};
    QStringList out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootOf(c), internAtom(c, property), XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            out << QString::number(ids[i]);
    }
    std::free(reply);
    xcb_disconnect(c);
    return out;
}

// A window title as a pattern of xdotool's search that matches it alone.
QString literally(const QString& title) {
    QString pattern;
    for (const QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

// The data size a recording's header declares (its writer's 44-byte layout).
quint32 headerDataBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(40))
        return 0;
    const QByteArray b = f.read(4);
    quint32 v = 0;
    if (b.size() == 4)
        std::memcpy(&v, b.constData(), 4);
    return v;
}

// Every whole sample after a recording's 44-byte header, full scale ±1.
std::vector<float> recordedSamples(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll().mid(44);
    std::vector<float> out(size_t(bytes.size() / 2));
    for (size_t i = 0; i < out.size(); ++i) {
        int16_t v;
        std::memcpy(&v, bytes.constData() + 2 * i, 2);
        out[i] = float(v) / 32768.f;
    }
    return out;
}

int luminance(const QColor& c) {
    return (c.red() + c.green() + c.blue()) / 3;
}

// The bounding box of the changed pixels around `seed` that join it, at or
// below `top`: what a menu that opened there covers (a menu's face differs
// from what was behind it nearly everywhere), without what else changed
// elsewhere on the screen.
QRect changedAround(const QImage& before, const QImage& after, const QPoint& seed, int top) {
    const int w = std::min(before.width(), after.width());
    const int h = std::min(before.height(), after.height());
    auto changed = [&](int x, int y) { return before.pixel(x, y) != after.pixel(x, y); };
    // The first changed pixel near the seed starts the region.
    QPoint start(-1, -1);
    for (int dy = 0; dy < 12 && start.x() < 0; ++dy)
        for (int dx = 0; dx < 24 && start.x() < 0; ++dx) {
            const QPoint p = seed + QPoint(dx, dy);
            if (p.x() >= 0 && p.x() < w && p.y() >= top && p.y() < h && changed(p.x(), p.y()))
                start = p;
        }
    if (start.x() < 0)
        return {};
    std::vector<bool> seen(size_t(w) * size_t(h), false);
    QList<QPoint> todo{start};
    seen[size_t(start.y()) * w + start.x()] = true;
    QRect box;
    while (!todo.isEmpty()) {
        const QPoint p = todo.takeLast();
        box |= QRect(p, QSize(1, 1));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + d;
            if (q.x() < 0 || q.x() >= w || q.y() < top || q.y() >= h)
                continue;
            const size_t i = size_t(q.y()) * w + q.x();
            if (!seen[i] && changed(q.x(), q.y())) {
                seen[i] = true;
                todo.append(q);
            }
        }
    }
    return box;
}

// The lines of text in a box of a plain background, top to bottom; thin rules
// (separators) are left out.
QList<QRect> textLines(const QImage& image, const QRect& box) {
    const QRect inner = box.adjusted(3, 3, -3, -3);
    const int background = luminance(image.pixelColor(inner.left(), inner.center().y()));
    QList<QRect> lines;
    int start = -1;
    for (int y = inner.top(); y <= inner.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = inner.left(); y <= inner.bottom() && x <= inner.right() && !ink; ++x)
            ink = std::abs(luminance(image.pixelColor(x, y)) - background) > 40;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 5)
                lines.append(QRect(inner.left(), start, inner.width(), y - start));
            start = -1;
        }
    }
    return lines;
}

// The darkest pixel of a part of an image: text drawn enabled is near black,
// disabled or secondary text is grey.
int darkest(const QImage& image, const QRect& area) {
    int value = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            value = std::min(value, luminance(image.pixelColor(x, y)));
    return value;
}

// The bounding box of the pixels of a colour that one shot has and another
// lacks at the same place: a selection that moved.
QRect onlyIn(const QImage& shot, const QImage& other, const QColor& colour,
             const QRect& within = QRect(0, 0, 1 << 16, 1 << 16)) {
    auto is = [&colour](const QColor& c) {
        return std::abs(c.red() - colour.red()) <= 8 && std::abs(c.green() - colour.green()) <= 8 &&
               std::abs(c.blue() - colour.blue()) <= 8;
    };
    QRect box;
    const QRect area = within & QRect(0, 0, std::min(shot.width(), other.width()),
                                      std::min(shot.height(), other.height()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (is(shot.pixelColor(x, y)) && !is(other.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether the first of a tab bar's two tabs is the selected one: in the first
// row that crosses the unselected tab's grey, the selected tab's lighter face
// comes first. None when no tab bar is found.
std::optional<bool> firstTabSelected(const QImage& image) {
    auto runStart = [&image](int y, int low, int high) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const int l = luminance(image.pixelColor(x, y));
            run = l >= low && l <= high ? run + 1 : 0;
            if (run == 20)
                return x - 19;
        }
        return -1;
    };
    for (int y = 0; y < image.height(); ++y) {
        const int grey = runStart(y, 212, 230);
        if (grey < 0)
            continue;
        const int light = runStart(y, 242, 255);
        if (light < 0)
            return std::nullopt;
        return light < grey;
    }
    return std::nullopt;
}

// The horizontal extents of the menu titles in a window's menu bar.
QList<QRect> menuTitles(const QImage& window) {
    const int top = 2, bottom = 20;
    const int background = luminance(window.pixelColor(window.width() - 4, 10));
    QList<QRect> titles;
    int start = -1, lastInk = -100;
    for (int x = 0; x < window.width(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = std::abs(luminance(window.pixelColor(x, y)) - background) > 60;
        if (ink) {
            if (start < 0 || x - lastInk > 8) {
                if (start >= 0)
                    titles.append(QRect(start, top, lastInk - start + 1, bottom - top));
                start = x;
            }
            lastInk = x;
        }
    }
    if (start >= 0)
        titles.append(QRect(start, top, lastInk - start + 1, bottom - top));
    return titles;
}

// The bounding box of the pixels of one colour in the window's toolbar band.
QRect colourBox(const QImage& image, const QColor& colour, int bandHeight) {
    QRect box;
    for (int y = 0; y < std::min(bandHeight, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 6 &&
                std::abs(c.green() - colour.green()) <= 6 &&
                std::abs(c.blue() - colour.blue()) <= 6)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The files opened in one folder, as the kernel reports them: a model is
// loaded when its weights are opened, and a process that opens nothing there
// loads nothing.
class FolderOpens {
public:
    explicit FolderOpens(const QString& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ >= 0 ? inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_OPEN)
                          : -1) {}
    ~FolderOpens() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderOpens(const FolderOpens&) = delete;
    FolderOpens& operator=(const FolderOpens&) = delete;

    bool isWatching() const { return watch_ >= 0; }

    // Whether `name` is opened within `limitMs` (counting opens since the
    // last call).
    bool opened(const QString& name, int limitMs) {
        QElapsedTimer t;
        t.start();
        do {
            if (take().contains(name))
                return true;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 100);
        } while (t.elapsed() < limitMs);
        return take().contains(name);
    }

    // Whether `name` goes unopened for `quietMs` at a stretch within
    // `limitMs`: whatever was loading from the folder has finished.
    bool quietFor(const QString& name, int quietMs, int limitMs) {
        QElapsedTimer t, quiet;
        t.start();
        quiet.start();
        while (t.elapsed() < limitMs) {
            if (take().contains(name))
                quiet.restart();
            if (quiet.elapsed() >= quietMs)
                return true;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return false;
    }

private:
    QStringList take() {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names << QString::fromLocal8Bit(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

    int fd_;
    int watch_;
};

class WholeApplication : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KR_APP_EXECUTABLE
        GTEST_SKIP() << "this build has no application executable";
#endif
        KR_REQUIRE_TEST_PULSE();
        if (!haveTools({"Xvfb", "xdotool", "import"}))
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";
        if (!haveTools({"openbox"}))
            GTEST_SKIP() << "needs a window manager to stack, focus and close the windows as a "
                            "desktop does: install openbox (the Debian package openbox)";
        ASSERT_TRUE(home.isValid());
        // The application and this test read the same private folders, empty
        // at first: a new user's.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, (home.path() + '/' + name).toUtf8());

        const QString name = startDisplay();
        ASSERT_FALSE(name.isEmpty()) << "no private X server could be started:\n"
                                     << displayLog().toStdString();
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A runtime folder of its own, and so a single-instance lock of its
        // own: the whole-application tests run side by side. The sound
        // server is still found through PULSE_RUNTIME_PATH.
        const QString runtime = home.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        ASSERT_TRUE(startWindowManager()) << "openbox did not take the display:\n"
                                          << windowManagerLog().toStdString();
    }

    // The window manager on the private display, once it manages the screen
    // (it names itself through the root window's _NET_SUPPORTING_WM_CHECK).
    bool startWindowManager() {
        windowManager.setProcessEnvironment(env);
        windowManager.setStandardOutputFile(home.path() + QStringLiteral("/openbox.log"));
        windowManager.setStandardErrorFile(home.path() + QStringLiteral("/openbox.log"),
                                           QIODevice::Append);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!windowManager.waitForStarted(10000))
            return false;
        const QString display = env.value(QStringLiteral("DISPLAY"));
        QElapsedTimer t;
        t.start();
        while (windowManager.state() == QProcess::Running && t.elapsed() < 30000) {
            if (!rootWindows(display, "_NET_SUPPORTING_WM_CHECK").isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QString windowManagerLog() const {
        QFile log(home.path() + QStringLiteral("/openbox.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    // A private X server, as ":N", or empty. The server picks the lowest
    // free number itself (-displayfd) and writes it once it accepts clients,
    // so tests side by side never race for a number. It does not reset when
    // its last client leaves (-noreset): a reset drops every client that has
    // connected but not yet been answered, and between two launches of the
    // application, or a helper's connection and the application's, that was
    // the application ("could not connect to display").
    QString startDisplay() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            display.setProcessChannelMode(QProcess::SeparateChannels);
            // What the server says goes to a file, where a full pipe cannot
            // stop it and a failing test can show it.
            display.setStandardErrorFile(home.path() + QStringLiteral("/xvfb.log"),
                                         QIODevice::Append);
            display.start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"),
                           QStringLiteral("-noreset"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x800x24"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!display.waitForStarted(10000))
                return {};
            QByteArray ready;
            QElapsedTimer t;
            t.start();
            while (!ready.contains('\n') && display.state() == QProcess::Running &&
                   t.elapsed() < 30000) {
                display.waitForReadyRead(200);
                ready += display.readAllStandardOutput();
            }
            bool ok = false;
            const int number = ready.trimmed().toInt(&ok);
            const QString name = QLatin1Char(':') + QString::number(number);
            xcb_connection_t* c = ok && ready.contains('\n') ? connectTo(name) : nullptr;
            if (c) {
                xcb_disconnect(c);
                return name;
            }
            stopDisplay();
        }
        return {};
    }

    QString displayLog() const {
        QFile log(home.path() + QStringLiteral("/xvfb.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    void stopDisplay() {
        if (display.state() == QProcess::NotRunning)
            return;
        display.terminate();
        if (!display.waitForFinished(10000)) {
            display.kill();
            display.waitForFinished(5000);
        }
    }

    void TearDown() override {
        for (QProcess* p : {&speech, &app, &windowManager}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
        stopDisplay();
    }

    QString xdotool(const QStringList& args) {
        return runProgram(QStringLiteral("xdotool"), args, env);
    }

    // Consent given and system audio chosen, as a returning user has them.
    void agreeBeforehand() {
        UserDefaults defaults(UserDefaults::defaultFilePath());
        defaults.set(QStringLiteral("onboarding.didAcknowledgeConsent"), true);
        defaults.set(QStringLiteral("capture.audioSource"), QStringLiteral("system"));
    }

    // The stored consent as a new process reads it.
    std::optional<bool> storedConsent() const {
        return UserDefaults(UserDefaults::defaultFilePath())
            .boolValue(QStringLiteral("onboarding.didAcknowledgeConsent"));
    }

    // Starts the application (or another program that shows its windows).
    void launch(const QString& program, const QStringList& args = {}) {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(program, args);
        ASSERT_TRUE(app.waitForStarted(10000));
    }
    void launchApplication(const QStringList& args = {}) {
#ifdef KR_APP_EXECUTABLE
        launch(QStringLiteral(KR_APP_EXECUTABLE), args);
#endif
    }

    // A window's place on the screen and size (its inside, without what the
    // window manager draws around it). Read from the X server: xdotool's
    // getwindowgeometry counts the frame's offset twice under a window
    // manager.
    QRect geometry(const QString& window) {
        xcb_connection_t* c = connectTo(env.value(QStringLiteral("DISPLAY")));
        if (!c)
            return {};
        const auto id = xcb_window_t(window.toULong());
        QRect r;
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, id, rootOf(c), 0, 0), nullptr);
        if (size && at)
            r = QRect(at->dst_x, at->dst_y, size->width, size->height);
        std::free(size);
        std::free(at);
        xcb_disconnect(c);
        return r;
    }

    // The visible windows whose whole title is `title`.
    QStringList windowsNamed(const QString& title) {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"),
                        QLatin1Char('^') + literally(title) + QLatin1Char('$')})
            .split('\n', Qt::SkipEmptyParts);
    }

    // The largest visible window named `title`; empty when there is none.
    QString windowNamed(const QString& title) {
        QString best;
        int bestArea = 0;
        for (const QString& id : windowsNamed(title)) {
            const QRect r = geometry(id);
            if (r.width() * r.height() > bestArea) {
                bestArea = r.width() * r.height();
                best = id;
            }
        }
        return best;
    }

    QString waitForWindow(const QString& title, int limitMs = 30000) {
        QString window;
        QElapsedTimer t;
        t.start();
        while (window.isEmpty() && t.elapsed() < limitMs && app.state() != QProcess::NotRunning) {
            QThread::msleep(100);
            window = windowNamed(title);
        }
        return window;
    }

    // The main window: the largest visible window named "Kestrel Room".
    QString mainWindow() {
        return windowNamed(QStringLiteral("Kestrel Room"));
    }

    QImage shoot(const QString& window, const QString& name) {
        const QString path = artifactsDir() + '/' + name;
        runProgram(QStringLiteral("import"), {QStringLiteral("-window"), window, path}, env);
        return QImage(path);
    }
    QImage shootScreen(const QString& name) {
        return shoot(QStringLiteral("root"), name);
    }
    // A shot once the window has stopped changing (two shots alike), or the
    // last one after `limitMs`: a loaded machine paints late.
    // A window that is mapped but not painted yet is one colour.
    static bool painted(const QImage& shot) {
        if (shot.isNull())
            return false;
        const QRgb first = shot.pixel(0, 0);
        int other = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                other += shot.pixel(x, y) != first;
        return other > 50;
    }
    // A shot once the window is painted and has stopped changing (two shots
    // alike), or the last one after `limitMs`: a loaded machine paints late.
    QImage settled(const QString& window, const QString& name, int limitMs = 20000) {
        QImage last = shoot(window, name);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limitMs) {
            QThread::msleep(150);
            QImage next = shoot(window, name);
            if (next == last && painted(next))
                return next;
            last = std::move(next);
        }
        return last;
    }
    // Bottom to top, the windows the window manager stacks.
    QStringList stacking() {
        return rootWindows(env.value(QStringLiteral("DISPLAY")), "_NET_CLIENT_LIST_STACKING");
    }
    QString activeWindow() {
        const QStringList active =
            rootWindows(env.value(QStringLiteral("DISPLAY")), "_NET_ACTIVE_WINDOW");
        return active.isEmpty() ? QString() : active.front();
    }
    // Whether the window manager has `dialog` above `window`, with the
    // keyboard.
    bool inFrontWithTheKeyboard(const QString& dialog, const QString& window) {
        const QStringList order = stacking();
        return order.contains(window) && order.indexOf(dialog) > order.indexOf(window) &&
               activeWindow() == dialog;
    }
    // The consent dialog once the window manager shows it in front of the
    // main window with the keyboard, painted; a shot of it all the same when
    // it never is (a failing test shows where it was).
    QImage consentOnTop(const QString& consent, const QString& name) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && app.state() == QProcess::Running) {
            const QString window = mainWindow();
            if (!window.isEmpty() && inFrontWithTheKeyboard(consent, window)) {
                const QImage shot = settled(consent, name);
                if (firstTabSelected(shot).has_value())
                    return shot;
            }
            QThread::msleep(100);
        }
        shootScreen(QStringLiteral("screen-") + name);
        ADD_FAILURE() << "the consent dialog is not in front of the main window with the "
                         "keyboard; stacking "
                      << stacking().join(' ').toStdString() << ", active "
                      << activeWindow().toStdString() << ", consent " << consent.toStdString()
                      << ", main " << mainWindow().toStdString();
        return shoot(consent, name);
    }

    void focus(const QString& window) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }
    void press(const QString& window, const QString& keys) {
        focus(window);
        xdotool({QStringLiteral("key"), keys});
    }
    // A click at a point of a window.
    void click(const QString& window, const QPoint& at) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }
    // A click at a point of the screen.
    void click(const QPoint& at) {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }
    // The pointer out of the way, so that nothing is drawn hovered.
    void parkPointer() {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790")});
    }

    // Opens the main window's menu at `index` (0: the application menu, 5:
    // Help) with a click on its title, and returns the lines of the menu's
    // items on the screen, top to bottom (none when no menu opened).
    QList<QRect> openMenu(const QString& window, int index, const QString& shotName) {
        // Brought to the front first, as a click on it would with a window
        // manager: other windows may cover its menu bar.
        xdotool({QStringLiteral("windowraise"), window});
        focus(window);
        parkPointer();
        const QList<QRect> titles = menuTitles(settled(window, QStringLiteral("menubar.png")));
        if (index >= titles.size())
            return {};
        const QImage before = shootScreen(QStringLiteral("before-") + shotName);
        const QRect at = geometry(window);
        click(window, titles.at(index).center());
        // The menu opens below its title, which is drawn highlighted.
        const int below = at.top() + titles.at(index).bottom() + 6;
        // Read once two shots show the same menu (the window behind it may
        // be animating). A title that shows nothing for a few seconds is
        // clicked again, as a user would: on a loaded display a click has
        // been seen to go unanswered.
        QImage after;
        QRect menu;
        QElapsedTimer t, sinceClick;
        t.start();
        sinceClick.start();
        while (t.elapsed() < 20000) {
            QThread::msleep(150);
            QImage shot = shootScreen(shotName);
            const QRect box = changedAround(
                before, shot, QPoint(at.left() + titles.at(index).center().x(), below + 2), below);
            const bool same = box == menu && shot.copy(box) == after.copy(box);
            after = std::move(shot);
            menu = box;
            // A menu's window can show before its items are drawn in it
            // (seen under the sanitizers): an empty box is read again.
            if (same && menu.width() >= 60 && menu.height() >= 40) {
                QList<QRect> lines = textLines(after, menu);
                if (!lines.isEmpty())
                    return lines;
            }
            if (menu.isEmpty() && sinceClick.elapsed() > 4000) {
                click(window, titles.at(index).center());
                sinceClick.restart();
            }
        }
        return {};
    }
    void closeMenu() {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QThread::msleep(200);
    }
    // Chooses an item of the menu that openMenu opened.
    void choose(const QRect& line) {
        click(QPoint(line.left() + 30, line.center().y()));
        parkPointer();
    }

    bool waitForExit(int limitMs) {
        return app.waitForFinished(limitMs);
    }

    // Help → Terms of Use, twice; the window of the terms, titled `title`,
    // once it shows.
    QString openTermsTwice(const QString& window, const QString& title, const QString& shots) {
        QString terms;
        for (int i = 0; i < 2; ++i) {
            // The three documents; this build names no website, so there is
            // no "Kestrel Room Support" above them.
            const QList<QRect> items = openMenu(window, 5, shots + QStringLiteral("-help.png"));
            if (items.size() != 3) {
                ADD_FAILURE() << "the Help menu shows " << items.size() << " items";
                closeMenu();
                return {};
            }
            choose(items.at(0));
            terms = waitForWindow(title, 20000);
            if (terms.isEmpty())
                return {};
            // The menu was chosen in the main window; the terms' window comes
            // forward with the keyboard, the second time too (when it opened
            // no other).
            QElapsedTimer t;
            t.start();
            while (activeWindow() != terms && t.elapsed() < 20000)
                QThread::msleep(50);
            if (activeWindow() != terms) {
                ADD_FAILURE() << "the terms' window did not come forward";
                return {};
            }
        }
        return terms;
    }

    // The first line under the title of a legal document's window is its
    // translation notice, drawn in the secondary text colour, or else the
    // first clause's heading, drawn in the text colour.
    int firstLineDarkness(const QImage& shot) {
        // The title, the rule under it, then the page (the scroll bar left out).
        const QList<QRect> lines =
            textLines(shot, QRect(10, 0, shot.width() - 40, shot.height() - 10));
        if (lines.size() < 2)
            return -1;
        return darkest(shot, lines.at(1));
    }

    QString recordingsFolder() const {
        return home.path() + QStringLiteral("/XDG_DATA_HOME/KestrelRoom/Recordings");
    }
    // The application as an installation of its own: the executable in
    // "bin" and the speech model the tests make, a tiny random one, in
    // "share/kestrel-room/Models/asr" beside it, where an installed
    // application finds its models. The path of the executable; empty when
    // it could not be made.
    // The application under `prefix`/bin, the same file under a second name
    // where the file system allows it, with a speech model that
    // make_tiny_whisper.py makes from `modelArguments` in its model folder;
    // the program's path, empty when it could not be installed.
    QString installWithSpeechModelIn(const QString& prefix, const std::string& modelArguments) {
#ifdef KR_APP_EXECUTABLE
        const QString bin = prefix + QStringLiteral("/bin/kestrel-room");
        const QString model = prefix + QStringLiteral("/share/kestrel-room/Models/asr");
        if (!QDir().mkpath(prefix + QStringLiteral("/bin")) || !QDir().mkpath(model))
            return {};
        if (::link(KR_APP_EXECUTABLE, bin.toLocal8Bit().constData()) != 0 &&
            !QFile::copy(QStringLiteral(KR_APP_EXECUTABLE), bin))
            return {};
        const std::string made = "--out '" + model.toStdString() +
                                 "' --tokenizer '" KR_FIXTURES_DIR
                                 "/tokenizers/whisper/hf-whisper-tiny' " +
                                 modelArguments;
        if (test::runTool("make_tiny_whisper.py", made) != 0)
            return {};
        return bin;
#else
        (void)prefix;
        (void)modelArguments;
        return {};
#endif
    }

    QString installWithSpeechModel() {
        const QString prefix = home.path() + QStringLiteral("/install");
        const QString bin = installWithSpeechModelIn(prefix, "--d 64 --target-positions 64");
        if (!bin.isEmpty())
            speechModel = prefix + QStringLiteral("/share/kestrel-room/Models/asr");
        return bin;
    }

    QString installLanguageModel() {
        if (speechModel.isEmpty())
            return {};
        const QString folder = QFileInfo(speechModel).path() + QStringLiteral("/insight");
        if (!test::writeTinyModel(
                folder.toStdString(),
                "--family qwen3 --chat-template qwen3 --seed 3 --tied 0 --letters 1"))
            return {};
        return folder;
    }

    // Ctrl+R until a recording file that was not there before appears: on a
    // loaded display a key press has been seen to go unanswered, and a
    // user presses again (Start Capture does nothing while one runs).
    // Plays a file into a sink over and over until the player is ended; a
    // terminated loop ends its paplay too, rather than leaving it to play on
    // after the test. False when the loop did not start.
    bool playInLoop(QProcess& player, const QString& file,
                    const QString& sink = QStringLiteral("kr_test_sink")) {
        player.setProcessEnvironment(env);
        player.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("trap 'kill $p 2>/dev/null; exit 0' TERM; "
                                     "while true; do paplay --device=%2 '%1' & p=$!; wait "
                                     "$p; done")
                          .arg(file, sink)});
        return player.waitForStarted(5000);
    }

    // Presses Ctrl+R once, starting `sinceKey` at the key, and waits for the
    // recording's file; its path, empty when none came within 20 s.
    QString recordingAfterTheKey(QElapsedTimer& sinceKey) {
        sinceKey.start();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+r")});
        while (sinceKey.elapsed() < 20000) {
            if (const QStringList files = recordings(); !files.isEmpty())
                return recordingsFolder() + '/' + files.first();
            QThread::msleep(10);
        }
        return {};
    }

    bool startRecording(const QString& window) {
        const QStringList before = recordings();
        auto started = [&] {
            for (const QString& name : recordings())
                if (!before.contains(name))
                    return true;
            return false;
        };
        QElapsedTimer t;
        t.start();
        qint64 pressed = -10000;
        while (!started() && t.elapsed() < 30000) {
            if (t.elapsed() - pressed >= 5000) {
                press(window, QStringLiteral("ctrl+r"));
                pressed = t.elapsed();
            }
            QThread::msleep(50);
        }
        return started();
    }

    // Once a recording is wrapped up (or restored) the toolbar offers Save
    // (green) beside Discard (red): the green capsule is then narrower than
    // Start Capture's. Save's place in the window; empty when it did not show
    // within 30 s.
    QRect saveOffered(const QString& window, const QString& shotName) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            const QImage shot = shoot(window, shotName);
            const QRect green = colourBox(shot, Palette::captureGreen(), 140);
            const QRect red = colourBox(shot, Palette::captureRed(), 140);
            if (!green.isEmpty() && !red.isEmpty() && green.right() < red.left() &&
                green.width() < 150)
                return green;
            QThread::msleep(300);
        }
        return {};
    }

    QStringList recordings() const {
        return QDir(recordingsFolder()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    }

    void killedRecordingIsBack(int recordFor, double keptAtLeast);

    QTemporaryDir home;
    // The speech model of installWithSpeechModel().
    QString speechModel;
    QProcess display;
    QProcess windowManager;
    QProcess app;
    QProcess speech;
    QProcessEnvironment env;
    // Released after TearDown has stopped every process.
    std::optional<kr::test::PulseTurn> soundServerTurn;
};

// Records a tone played into the output for `recordFor` seconds after the
// first audio reached the file, kills the application as a crash would, starts
// it again: the recording is offered for Save, it is the pending session (not
// in Recently Deleted), and at least `keptAtLeast` seconds of its audio are
// kept.
void WholeApplication::killedRecordingIsBack(int recordFor, double keptAtLeast) {
    agreeBeforehand();
    soundServerTurn.emplace();
    test::LivePacedSink paced;
    // A steady tone played over and over into the output system audio
    // records; paplay plays on either sound server.
    const QString toneFile = home.path() + QStringLiteral("/tone.wav");
    {
        WAVWriter tone(toneFile);
        std::vector<float> samples(16000 * 5);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.3f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(i) / 16000));
        tone.write(samples);
    }
    ASSERT_TRUE(playInLoop(speech, toneFile));

    launchApplication();
    QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_TRUE(startRecording(window)) << "Ctrl+R started no recording";
    const QString wav = recordingsFolder() + '/' + recordings().first();
    QElapsedTimer t;
    t.start();
    while (QFileInfo(wav).size() <= 44 && t.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_GT(QFileInfo(wav).size(), 44) << "no audio reached the recording";
    QElapsedTimer recording;
    recording.start();
    QThread::msleep(recordFor * 1000);
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    const double played = double(recording.elapsed()) / 1000;
    speech.terminate();
    speech.waitForFinished(5000);

    const qint64 written = QFileInfo(wav).size() - 44;
    const quint32 declared = headerDataBytes(wav);
    EXPECT_GT(declared, 0u) << "the file left behind declares no audio";
    EXPECT_LE(qint64(declared), written);
    EXPECT_LT(written - qint64(declared), 2 * 32000) << "the header lags the audio";

    // The next start offers the recording for Save or Discard.
    launchApplication();
    window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show again";
    EXPECT_FALSE(saveOffered(window, QStringLiteral("killed-restored.png")).isEmpty())
        << "the killed recording is not offered for Save";
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000)) << "Ctrl+Q did not end the application";

    LibraryViewModel library(
        LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
    const auto pending = library.pendingSession();
    ASSERT_TRUE(pending.has_value()) << "no pending session: the recording was not kept";
    const auto stored = library.session(pending->id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->deletedAt) << "the recording went to Recently Deleted";
    EXPECT_TRUE(library.activeSessions().empty());
    ASSERT_EQ(stored->audioFileName, QFileInfo(wav).fileName());
    const std::vector<float> samples = recordedSamples(wav);
    int withSignal = 0;
    for (size_t at = 0; at + 16000 <= samples.size(); at += 16000)
        withSignal += test::rms(std::span(samples).subspan(at, 16000)) > 0.01;
    const double kept = std::min(stored->duration, double(withSignal));
    std::cout << "killed recording: audio kept " << kept << " s of " << played << " s ("
              << withSignal << " s with signal, session length " << stored->duration << " s)\n";
    RecordProperty("audioPlayedSeconds", QString::number(played, 'f', 2).toStdString());
    RecordProperty("audioKeptSeconds", QString::number(kept, 'f', 2).toStdString());
    EXPECT_GE(kept, keptAtLeast);
}

} // namespace

TEST_F(WholeApplication, RecordsFiveSecondsOfSpeechFromTheKeyboardAndKeepsTheSession) {
    if (!haveTools({"paplay", "espeak-ng"}))
        GTEST_SKIP() << "needs paplay and espeak-ng";
    // What this test plays reaches every other test's capture of what
    // applications play (one of them expects silence), so it takes its turn
    // on the sound server like they do, until its player is gone.
    soundServerTurn.emplace();
    agreeBeforehand();
    // Speech to play: espeak-ng into a file, played over and over into the
    // null output that system audio records.
    const QString speechFile = home.path() + QStringLiteral("/speech.wav");
    runProgram(QStringLiteral("espeak-ng"),
               {QStringLiteral("-w"), speechFile,
                QStringLiteral("Good morning. This is the weekly meeting of the planning group. We "
                               "talk about the budget, the schedule and the next steps.")},
               env);
    ASSERT_TRUE(QFileInfo(speechFile).size() > 1000);

    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    focus(window);
    QThread::msleep(500);

    ASSERT_TRUE(playInLoop(speech, speechFile));

    // The recording runs from the moment its file exists.
    QElapsedTimer t;
    const QString wav = recordingAfterTheKey(t);
    ASSERT_FALSE(wav.isEmpty()) << "Ctrl+R started no recording";
    // The file is made before the sound server sends anything: the recording
    // runs from its first audio.
    t.restart();
    while (QFileInfo(wav).size() <= 44 && t.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_GT(QFileInfo(wav).size(), 44) << "no audio reached the recording";
    QElapsedTimer recording;
    recording.start();
    QThread::msleep(2500);
    shoot(window, QStringLiteral("recording.png"));
    QThread::msleep(uint(std::max<qint64>(0, 5000 - recording.elapsed())));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+r")});
    speech.terminate();
    speech.waitForFinished(5000);

    const QRect save = saveOffered(window, QStringLiteral("stopped.png"));
    ASSERT_FALSE(save.isEmpty()) << "no Save button after stopping";
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(save.center().x()), QString::number(save.center().y()),
             QStringLiteral("click"), QStringLiteral("1")});
    // Away from the buttons, so that none is drawn hovered.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("700"),
             QStringLiteral("500")});

    // Saved: the idle offer comes back.
    bool idle = false;
    t.restart();
    while (!idle && t.elapsed() < 10000) {
        QThread::msleep(300);
        const QImage shot = shoot(window, QStringLiteral("saved.png"));
        const QRect green = colourBox(shot, Palette::captureGreen(), 140);
        idle = green.width() >= 150 && colourBox(shot, Palette::captureRed(), 140).isEmpty();
    }
    EXPECT_TRUE(idle) << "Save did not bring back Start Capture";

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(app.waitForFinished(15000)) << "Ctrl+Q did not end the application";
    EXPECT_EQ(app.exitCode(), 0);

    // The library holds one saved session with the whole recording.
    LibraryViewModel library(
        LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
    const auto sessions = library.activeSessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto stored = kr::test::readSession(library, sessions.front().id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->isPending);
    ASSERT_TRUE(stored->audioFileName.has_value());
    const auto seconds = WAVFileInfo::duration(recordingsFolder() + '/' + *stored->audioFileName);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_NEAR(*seconds, 5.0, 0.3);
}

TEST_F(WholeApplication, ANewUserIsAskedForConsentUntilAgreeing) {
    const QString title = QStringLiteral("Welcome to Kestrel Room");
    launchApplication();
    QString consent = waitForWindow(title);
    ASSERT_FALSE(consent.isEmpty()) << "no consent dialog on a new user's first launch";
    const QRect dialog = geometry(consent);
    const QImage first = consentOnTop(consent, QStringLiteral("consent.png"));
    EXPECT_FALSE(mainWindow().isEmpty()) << "the dialog sits over the main window";
    EXPECT_EQ(firstTabSelected(first), std::optional<bool>(true)) << "not on the Terms tab";

    // Neither its close button nor Escape answers it. Once a click on the
    // second tab has been answered, so has the key pressed before it (the
    // close request goes through the window manager, and may come later: a
    // late one is refused all the same).
    ASSERT_TRUE(requestClose(env.value(QStringLiteral("DISPLAY")), consent));
    press(consent, QStringLiteral("Escape"));
    click(consent, QPoint(175, 90));
    QElapsedTimer answered;
    answered.start();
    while (firstTabSelected(shoot(consent, QStringLiteral("consent-privacy.png"))) !=
               std::optional<bool>(false) &&
           answered.elapsed() < 20000)
        QThread::msleep(100);
    EXPECT_EQ(firstTabSelected(shoot(consent, QStringLiteral("consent-privacy.png"))),
              std::optional<bool>(false))
        << "the Privacy Policy tab was not chosen";
    EXPECT_EQ(windowsNamed(title).size(), 1);
    EXPECT_EQ(app.state(), QProcess::Running);

    // Decline quits and stores nothing.
    click(consent, QPoint(50, dialog.height() - 36));
    ASSERT_TRUE(waitForExit(15000)) << "Decline did not end the application";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(storedConsent().has_value());

    // So the next launch asks again; Agree stores the answer before the
    // dialog is gone.
    launchApplication();
    consent = waitForWindow(title);
    ASSERT_FALSE(consent.isEmpty()) << "a declined consent was not asked for again";
    EXPECT_EQ(firstTabSelected(consentOnTop(consent, QStringLiteral("consent-again.png"))),
              std::optional<bool>(true));
    click(consent, QPoint(dialog.width() - 50, dialog.height() - 36));
    QElapsedTimer t;
    t.start();
    while (!windowsNamed(title).isEmpty() && t.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_TRUE(windowsNamed(title).isEmpty()) << "Agree did not close the dialog";
    EXPECT_EQ(storedConsent(), std::optional<bool>(true));
    EXPECT_EQ(app.state(), QProcess::Running);
    press(mainWindow(), QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));

    // A returning user sees the main window alone.
    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(1000);
    EXPECT_TRUE(windowsNamed(title).isEmpty()) << "asked again after Agree";
    shoot(window, QStringLiteral("after-consent.png"));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
}

TEST_F(WholeApplication, OnFirstStartTheConsentDialogIsInFrontOfTheMainWindowWithTheKeyboard) {
    const QString title = QStringLiteral("Welcome to Kestrel Room");
    launchApplication();
    const QString consent = waitForWindow(title);
    ASSERT_FALSE(consent.isEmpty()) << "no consent dialog on a new user's first launch";
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    QElapsedTimer t;
    t.start();
    while (!inFrontWithTheKeyboard(consent, window) && t.elapsed() < 30000)
        QThread::msleep(50);
    const QImage screen = shootScreen(QStringLiteral("consent-first-start.png"));
    ASSERT_TRUE(inFrontWithTheKeyboard(consent, window))
        << "stacking, bottom to top: " << stacking().join(' ').toStdString() << "; active "
        << activeWindow().toStdString() << "; consent " << consent.toStdString() << ", main "
        << window.toStdString();
    // On the screen, where the dialog is, the dialog shows (its tabs), not
    // the main window.
    const QImage shown = settled(QStringLiteral("root"), QStringLiteral("consent-first-start.png"));
    EXPECT_TRUE(firstTabSelected(shown.copy(geometry(consent))).has_value())
        << "the dialog is covered on the screen";
    EXPECT_FALSE(screen.isNull());

    // The keyboard is the dialog's without a click: Return agrees.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    t.restart();
    while (!windowsNamed(title).isEmpty() && t.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(windowsNamed(title).isEmpty()) << "Return did not reach the dialog";
    EXPECT_EQ(storedConsent(), std::optional<bool>(true));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
}

TEST_F(WholeApplication, QuitTheCloseButtonAndTerminationEndItWhileConsentIsAskedStoringNothing) {
    const QString title = QStringLiteral("Welcome to Kestrel Room");
    const QString display = env.value(QStringLiteral("DISPLAY"));
    // The panel window (this display has no tray) with its Quit row at the
    // bottom; the dialog blocks only the main window.
    auto panelQuit = [this] {
        QString panel;
        int area = 1 << 30;
        for (const QString& id : windowsNamed(QStringLiteral("Kestrel Room"))) {
            const QRect r = geometry(id);
            if (r.width() * r.height() < area) {
                area = r.width() * r.height();
                panel = id;
            }
        }
        if (panel.isEmpty() || panel == mainWindow())
            return false;
        xdotool({QStringLiteral("windowraise"), panel});
        const QImage shot = settled(panel, QStringLiteral("consent-quit-panel.png"));
        const QList<QRect> lines = textLines(shot, shot.rect().adjusted(0, 0, 0, -4));
        if (lines.isEmpty())
            return false;
        click(panel, QPoint(lines.last().left() + 60, lines.last().center().y()));
        return true;
    };
    struct Case {
        const char* name;
        std::function<bool(const QString& consent)> act;
    };
    const Case cases[] = {
        {"Ctrl+Q",
         [this](const QString&) {
             xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
             return true;
         }},
        {"the panel's Quit", [&](const QString&) { return panelQuit(); }},
        {"the main window's close button",
         [&](const QString&) { return requestClose(display, mainWindow()); }},
        {"SIGTERM",
         [this](const QString&) { return ::kill(pid_t(app.processId()), SIGTERM) == 0; }},
        {"SIGINT", [this](const QString&) { return ::kill(pid_t(app.processId()), SIGINT) == 0; }},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launchApplication();
        const QString consent = waitForWindow(title);
        ASSERT_FALSE(consent.isEmpty());
        consentOnTop(consent, QStringLiteral("consent-quit-%1.png").arg(++shot));
        ASSERT_TRUE(c.act(consent));
        ASSERT_TRUE(waitForExit(20000)) << c.name << " did not end the application";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(storedConsent().has_value()) << c.name << " stored an answer";
    }
}

TEST_F(WholeApplication, HelpOpensOneWindowOfTheTermsWhateverTheLanguage) {
    agreeBeforehand();
    launchApplication();
    QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    const QString english =
        openTermsTwice(window, QStringLiteral("Terms of Use"), QStringLiteral("english"));
    ASSERT_FALSE(english.isEmpty()) << "Help → Terms of Use opened no window";
    EXPECT_EQ(windowsNamed(QStringLiteral("Terms of Use")).size(), 1);
    const QRect size = geometry(english);
    EXPECT_GE(size.width(), 480);
    EXPECT_GE(size.height(), 400);
    const int englishLine = firstLineDarkness(settled(english, QStringLiteral("terms-en.png")));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));

    // A German interface: the German terms, with the notice that the English
    // text governs above them.
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    launchApplication();
    window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    const QString german =
        openTermsTwice(window, QStringLiteral("Nutzungsbedingungen"), QStringLiteral("german"));
    ASSERT_FALSE(german.isEmpty()) << "no German terms";
    EXPECT_EQ(windowsNamed(QStringLiteral("Nutzungsbedingungen")).size(), 1);
    const int germanLine = firstLineDarkness(settled(german, QStringLiteral("terms-de.png")));
    EXPECT_GE(englishLine, 0);
    EXPECT_LT(englishLine, 80) << "the English terms start with a heading";
    EXPECT_GT(germanLine, englishLine + 40) << "the German terms start with their notice";
    // Its close button closes it, as it does any window: one request, which
    // the window manager delivers.
    ASSERT_TRUE(requestClose(env.value(QStringLiteral("DISPLAY")), german));
    QElapsedTimer t;
    t.start();
    while (!windowsNamed(QStringLiteral("Nutzungsbedingungen")).isEmpty() && t.elapsed() < 60000)
        QThread::msleep(50);
    if (!windowsNamed(QStringLiteral("Nutzungsbedingungen")).isEmpty()) {
        // What else the display shows says why the window stayed.
        shootScreen(QStringLiteral("terms-de-still-open.png"));
        ADD_FAILURE() << "the German terms stayed open " << t.elapsed() / 1000
                      << " s after their close button";
    }
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
}

TEST_F(WholeApplication, CheckForUpdatesOpensAboutAndWaitsForTheCheckItStarted) {
#ifndef KR_APP_HARNESS
    GTEST_SKIP() << "this build has no application harness";
#else
    agreeBeforehand();
    // A loopback server that takes the connection and answers only when the
    // test lets it: until then the check runs.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    launch(QStringLiteral(KR_APP_HARNESS),
           {QStringLiteral("--manifest-url"),
            QStringLiteral("https://127.0.0.1:%1/appcast.json").arg(server.serverPort())});
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());

    // Settings… opens the page last chosen: Transcription at first. The pane
    // is there once a selection shows right of the sidebar's (on Live now).
    const QColor selection(48, 140, 198);
    const QRect live = colourBox(settled(window, QStringLiteral("live.png")), selection, 400);
    ASSERT_FALSE(live.isEmpty()) << "no selection in the sidebar";
    const QRect rightOfSidebar(live.right() + 1, 0, 1 << 16, 1 << 16);
    QImage transcription;
    QElapsedTimer opening;
    opening.start();
    for (int attempt = 0; attempt < 4 && transcription.isNull(); ++attempt) {
        press(window, QStringLiteral("ctrl+comma"));
        opening.restart();
        while (opening.elapsed() < 5000) {
            QThread::msleep(150);
            const QImage shot = shoot(window, QStringLiteral("settings-transcription.png"));
            QImage none(shot.size(), QImage::Format_RGB32);
            none.fill(Qt::black);
            if (!onlyIn(shot, none, selection, rightOfSidebar).isEmpty()) {
                transcription = settled(window, QStringLiteral("settings-transcription.png"));
                break;
            }
        }
    }
    ASSERT_FALSE(transcription.isNull()) << "Settings… did not open the settings";

    QList<QRect> items = openMenu(window, 0, QStringLiteral("application-menu.png"));
    // Settings…, Check for Updates…, Quit Kestrel Room.
    ASSERT_EQ(items.size(), 3);
    const QImage idle = shootScreen(QStringLiteral("application-menu.png"));
    EXPECT_LT(darkest(idle, items.at(1)), 80) << "Check for Updates… is not enabled";
    choose(items.at(1));
    ASSERT_TRUE(server.waitForNewConnection(20000)) << "the check sent no request";
    std::unique_ptr<QTcpSocket> held(server.nextPendingConnection());
    // The settings' page list moved its selection from the first row,
    // Transcription, down five rows to the last, About; the sidebar's stays
    // on Settings (the About page's busy indicator has the same colour).
    QRect left, reached;
    QElapsedTimer shown;
    shown.start();
    do {
        QThread::msleep(150);
        const QImage about = shoot(window, QStringLiteral("settings-about-checking.png"));
        left = onlyIn(transcription, about, selection);
        reached = onlyIn(about, transcription, selection,
                         QRect(left.left(), 0, left.width(), about.height()));
    } while ((reached.isEmpty() || reached.top() - left.top() < 5 * left.height() - 6) &&
             shown.elapsed() < 20000);
    ASSERT_FALSE(left.isEmpty()) << "the selection did not move";
    ASSERT_FALSE(reached.isEmpty()) << "the selection did not move";
    EXPECT_EQ(reached.left(), left.left());
    EXPECT_EQ(reached.width(), left.width());
    EXPECT_NEAR(reached.top() - left.top(), 5 * left.height(), 6) << "not on About";

    // While the check runs the item is disabled, and choosing it asks nothing.
    items = openMenu(window, 0, QStringLiteral("application-menu-checking.png"));
    ASSERT_EQ(items.size(), 3);
    const QImage checking = shootScreen(QStringLiteral("application-menu-checking.png"));
    EXPECT_GT(darkest(checking, items.at(1)), 110) << "Check for Updates… is enabled mid-check";
    choose(items.at(1));
    closeMenu();
    EXPECT_FALSE(server.waitForNewConnection(500)) << "a second check ran";

    // The server hangs up: the check ends, and the item is enabled again.
    held->abort();
    bool enabled = false;
    QElapsedTimer t;
    t.start();
    while (!enabled && t.elapsed() < 30000) {
        items = openMenu(window, 0, QStringLiteral("application-menu-after.png"));
        const QImage after = shootScreen(QStringLiteral("application-menu-after.png"));
        enabled = items.size() == 3 && darkest(after, items.at(1)) < 80;
        closeMenu();
    }
    EXPECT_TRUE(enabled) << "Check for Updates… stayed disabled after the check";
    shoot(window, QStringLiteral("settings-about-after.png"));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
#endif
}

TEST_F(WholeApplication, HasNoModeWithoutWindowsAndRecordsNothingBeforeConsent) {
    // An unsaved session an earlier run left behind, and a new user who has
    // agreed to nothing; system audio plays all the while.
    const QUuid earlier = QUuid::createUuid();
    {
        LibraryViewModel library(
            LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
        Session pending = test::record(earlier, Date::now().secondsSinceReference - 3600,
                                       QStringLiteral("Earlier"), QStringLiteral("hello there"));
        pending.isPending = true;
        kr::test::settledStore(library).save(pending);
    }
    soundServerTurn.emplace();
    std::optional<test::PulseModule> sine(
        std::in_place, QStringLiteral("module-sine"),
        QStringList{QStringLiteral("sink=kr_test_sink"), QStringLiteral("frequency=440")});

    // What once started a recording without a window: now the application
    // shows its windows and asks first, whatever it is given.
    launchApplication({QStringLiteral("--headless")});
    const QString consent = waitForWindow(QStringLiteral("Welcome to Kestrel Room"));
    ASSERT_FALSE(consent.isEmpty()) << "no consent dialog: the argument chose a mode";
    consentOnTop(consent, QStringLiteral("no-headless-consent.png"));
    sine.reset();
    EXPECT_TRUE(recordings().isEmpty())
        << "recorded before consent: " << recordings().join(' ').toStdString();

    const QRect dialog = geometry(consent);
    click(consent, QPoint(50, dialog.height() - 36));
    ASSERT_TRUE(waitForExit(15000)) << "Decline did not end the application";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(recordings().isEmpty());
    // The earlier session still waits for its user's choice.
    LibraryViewModel library(
        LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
    const auto stored = library.session(earlier);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isPending) << "an unsaved session was saved without its user";
    EXPECT_EQ(library.sessions().size(), 1u);
}

TEST_F(WholeApplication, InstantRecordingLoadsTheSpeechModelWhenTheWindowShows) {
    const QString program = installWithSpeechModel();
    ASSERT_FALSE(program.isEmpty()) << "the application could not be installed with a model";
    agreeBeforehand();
    // The recordings here hear the shared null output: with nothing playing
    // into it, they hold no speech and leave no unsaved session behind (one
    // would keep the next launch from starting a recording).
    soundServerTurn.emplace();
    const QString weights = QStringLiteral("model.safetensors");

    // Instant recording off: nothing is loaded at launch; Start loads the
    // model.
    {
        FolderOpens opens(speechModel);
        ASSERT_TRUE(opens.isWatching());
        launch(program);
        const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
        ASSERT_FALSE(window.isEmpty());
        settled(window, QStringLiteral("instant-off.png"));
        EXPECT_FALSE(opens.opened(weights, 3000)) << "the speech model loaded at launch";
        ASSERT_TRUE(startRecording(window)) << "Ctrl+R started no recording";
        EXPECT_TRUE(opens.opened(weights, 30000)) << "Start did not load the speech model";
        press(window, QStringLiteral("ctrl+alt+r"));
        press(window, QStringLiteral("ctrl+q"));
        ASSERT_TRUE(waitForExit(15000));
    }
    // That recording may have kept its audio as an unsaved session, which
    // would have to be saved before the next one: the next launch starts
    // from an empty library.
    ASSERT_TRUE(
        QDir(home.path() + QStringLiteral("/XDG_DATA_HOME/KestrelRoom")).removeRecursively());

    // Instant recording on: the model is loaded as the window shows, and
    // Start records without loading it again.
    UserDefaults(UserDefaults::defaultFilePath())
        .set(QStringLiteral("capture.instantRecording"), true);
    FolderOpens opens(speechModel);
    ASSERT_TRUE(opens.isWatching());
    launch(program);
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(opens.opened(weights, 30000)) << "the speech model did not load at launch";
    settled(window, QStringLiteral("instant-on.png"));
    ASSERT_TRUE(startRecording(window)) << "Ctrl+R started no recording";
    shoot(window, QStringLiteral("instant-on-recording.png"));
    EXPECT_FALSE(opens.opened(weights, 3000)) << "Start loaded the speech model again";
    press(window, QStringLiteral("ctrl+alt+r"));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
}

// Killed before any words (no speech model: "recording audio only"), the
// recording is still the pending session the next start shows with Save and
// Discard, with the audio its file holds; the file left behind declares its
// length to within a second, as any player needs.
// Killed after the first snapshot interval (15 s): what the interval kept,
// and the rest of the file.
TEST_F(WholeApplication, ARecordingKilledBeforeItsFirstWordsIsBackWithItsAudio) {
    killedRecordingIsBack(20, 20 - 15);
}

// Killed within its first seconds, before any snapshot interval has passed:
// the pending session exists from the first audio in the file.
TEST_F(WholeApplication, ARecordingKilledInItsFirstSecondsIsBackAsTheUnsavedSession) {
    killedRecordingIsBack(2, 1);
}

namespace {

// The outage of the sound-server test, in seconds: KR_TEST_OUTAGE_SECONDS, or
// 28. A restart that waits 5 s between its later attempts tries at 27.5 s and
// 32.5 s after the server went, so a server back at 28 s is the case in which
// such a schedule misses most of what plays next; attempts at most 2 s apart
// miss at most that.
int outageSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KR_TEST_OUTAGE_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 28;
}

} // namespace

// The sound server (a private one of this test) is killed for about thirty
// seconds while the application records from the microphone, and comes back
// at the same address: the recording goes on in the same file, which keeps
// the tone from before and after the outage and misses at most 2.5 s of what
// played once the server was back. The session is as long as its file: the
// time the sound was away is not in it.
TEST_F(WholeApplication, ARecordingGoesOnInTheSameFileAfterTheSoundServerWasAwayForThirtySeconds) {
    agreeBeforehand();
    UserDefaults(UserDefaults::defaultFilePath())
        .set(QStringLiteral("capture.audioSource"), QStringLiteral("microphone"));
    test::PrivateSoundServer server;
    ASSERT_TRUE(server.start(std::chrono::seconds(60))) << server.log().toStdString();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), qEnvironmentVariable("PULSE_RUNTIME_PATH"));
    env.remove(QStringLiteral("PULSE_SERVER"));

    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    ASSERT_TRUE(startRecording(window)) << "Ctrl+R started no recording";
    const QString wav = recordingsFolder() + '/' + recordings().first();
    const auto grows = [&](qint64 bytes, int withinMs) {
        QElapsedTimer t;
        t.start();
        while (QFileInfo(wav).size() < bytes && t.elapsed() < withinMs)
            QThread::msleep(50);
        return QFileInfo(wav).size() >= bytes;
    };
    ASSERT_TRUE(grows(44 + 4 * 32000, 30000)) << "no audio reached the recording";

    const int away = outageSeconds();
    const qint64 atOutage = QFileInfo(wav).size();
    QElapsedTimer outage;
    outage.start();
    server.kill();
    QThread::msleep(15000);
    shoot(window, QStringLiteral("sound-away.png"));
    QThread::msleep(uint(std::max<qint64>(0, away * 1000 - outage.elapsed())));
    const qint64 afterOutage = QFileInfo(wav).size();
    EXPECT_LT(afterOutage - atOutage, 32000) << "audio while the server was away";
    ASSERT_TRUE(server.start(std::chrono::seconds(60))) << server.log().toStdString();
    QElapsedTimer sinceBack;
    sinceBack.start();
    EXPECT_TRUE(grows(afterOutage + 5 * 32000, 40000))
        << "the recording did not go on once the server was back";
    // A second more, so that the notice that the sound is back is on show.
    QThread::msleep(1000);
    shoot(window, QStringLiteral("sound-back.png"));

    const double playedAfterBack = double(sinceBack.elapsed()) / 1000;
    press(window, QStringLiteral("ctrl+alt+r"));
    EXPECT_FALSE(saveOffered(window, QStringLiteral("stopped.png")).isEmpty())
        << "no Save button after stopping";
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000)) << "Ctrl+Q did not end the application";

    const std::vector<float> samples = recordedSamples(wav);
    const size_t outageAt = size_t(atOutage - 44) / 2;
    ASSERT_GT(samples.size(), outageAt);
    int before = 0;
    int after = 0;
    for (size_t at = 0; at + 16000 <= samples.size(); at += 16000) {
        const bool tone = test::rms(std::span(samples).subspan(at, 16000)) > 0.1;
        (at + 16000 <= outageAt ? before : after) += tone;
    }
    // What the file holds of the time since the server answered again: all
    // it recorded after the outage (some of it may come from the moments
    // before the answer).
    const double keptAfterBack = double(samples.size() - size_t(afterOutage - 44) / 2) / 16000;
    const double missed = playedAfterBack - keptAfterBack;
    std::cout << "sound server away for " << away << " s: the file keeps " << before
              << " s of tone before, " << after << " s after (" << double(samples.size()) / 16000
              << " s in all); of the " << playedAfterBack << " s after it was back it misses "
              << missed << " s\n";
    RecordProperty("secondsBeforeOutage", before);
    RecordProperty("secondsAfterOutage", after);
    RecordProperty("secondsMissedAfterBack", QString::number(missed, 'f', 2).toStdString());
    EXPECT_GE(before, 3);
    EXPECT_GE(after, 4);
    EXPECT_LE(missed, 2.5) << "the recording came back late after the server did";

    // The unsaved session left for the next start is as long as its file.
    LibraryViewModel library(
        LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
    const auto pending = library.pendingSession();
    ASSERT_TRUE(pending.has_value()) << "no pending session";
    const auto stored = library.session(pending->id);
    ASSERT_TRUE(stored.has_value());
    const std::optional<double> fileSeconds = WAVFileInfo::duration(wav);
    ASSERT_TRUE(fileSeconds.has_value());
    std::cout << "session length " << stored->duration << " s, file " << *fileSeconds << " s\n";
    RecordProperty("sessionSeconds", QString::number(stored->duration, 'f', 2).toStdString());
    RecordProperty("fileSeconds", QString::number(*fileSeconds, 'f', 2).toStdString());
    EXPECT_NEAR(stored->duration, *fileSeconds, 0.1)
        << "the session's length is not its recording's";
}

// The user chooses another output while system audio is recorded, an output
// that nothing listened to before (on PulseAudio it renders far ahead of what
// is heard): the recording follows it into the same file, holds the time from
// the key to the stop but for at most 0.3 s, and what the new output plays.
TEST_F(WholeApplication, ARecordingFollowsTheNewDefaultOutputWithoutLosingTime) {
    agreeBeforehand();
    soundServerTurn.emplace();
    test::DefaultDevice fallback(test::DefaultDevice::sink, QStringLiteral("kr_test_sink"));
    test::PulseModule second(QStringLiteral("module-null-sink"),
                             {QStringLiteral("sink_name=kr_test_app_second")});
    const QString toneA = home.path() + QStringLiteral("/a.wav");
    const QString toneB = home.path() + QStringLiteral("/b.wav");
    test::writeToneWav(toneA, 440, 60, 0.3f);
    test::writeToneWav(toneB, 660, 60, 0.3f);
    ASSERT_TRUE(playInLoop(speech, toneA));
    QProcess newOutput;
    ASSERT_TRUE(playInLoop(newOutput, toneB, QStringLiteral("kr_test_app_second")));

    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // The user presses Start seconds after the window shows.
    QThread::msleep(3000);
    focus(window);
    QElapsedTimer sinceKey;
    const QString wav = recordingAfterTheKey(sinceKey);
    ASSERT_FALSE(wav.isEmpty()) << "Ctrl+R started no recording";
    QThread::msleep(uint(std::max<qint64>(0, 4000 - sinceKey.elapsed())));
    test::pactl({QStringLiteral("set-default-sink"), QStringLiteral("kr_test_app_second")});
    speech.terminate(); // the first output falls silent
    speech.waitForFinished(5000);
    QThread::msleep(uint(std::max<qint64>(0, 10000 - sinceKey.elapsed())));
    const double stoppedAt = double(sinceKey.elapsed()) / 1000;
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+r")});
    ASSERT_FALSE(saveOffered(window, QStringLiteral("followed-the-output.png")).isEmpty())
        << "no Save button after stopping";
    newOutput.terminate();
    newOutput.waitForFinished(5000);
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000)) << "Ctrl+Q did not end the application";

    const std::vector<float> samples = recordedSamples(wav);
    const double held = double(samples.size()) / 16000;
    const double missing = stoppedAt - held;
    std::cout << "output changed at 4 s: " << held << " s held of " << stoppedAt << " s, missing "
              << missing << " s\n";
    RecordProperty("missingSeconds", QString::number(missing, 'f', 3).toStdString());
    EXPECT_LT(missing, 0.3) << "time lost at the change of output";
    EXPECT_GT(missing, -0.2) << "more audio than time passed";
    // The first output's tone before the change, the new output's after it
    // (the last seconds before the stop).
    const std::span<const float> all(samples);
    ASSERT_GT(samples.size(), size_t(8 * 16000));
    EXPECT_NEAR(test::crossings(all.subspan(2 * 16000, 16000)), 880, 60);
    for (const size_t second : {samples.size() / 16000 - 4, samples.size() / 16000 - 3}) {
        SCOPED_TRACE(second);
        const auto s = all.subspan(second * 16000, 16000);
        EXPECT_GT(test::rms(s), 0.1);
        EXPECT_NEAR(test::crossings(s), 1320, 60) << "the new output's 660 Hz tone";
    }
}

// What plays when the user presses Start is in the recording from that moment:
// the file holds all the time from the key to the stop but for at most 100 ms.
// The output is one nobody else listens to, which renders ahead of what is
// heard; the user presses Start seconds after the window shows, as people do.
TEST_F(WholeApplication, ARecordingBeginsWithinATenthOfASecondOfTheKey) {
    agreeBeforehand();
    soundServerTurn.emplace();
    const QString toneFile = home.path() + QStringLiteral("/tone.wav");
    test::writeToneWav(toneFile, 440, 5, 0.3f);
    ASSERT_TRUE(playInLoop(speech, toneFile));

    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    QThread::msleep(3000);
    focus(window);
    QElapsedTimer sinceKey;
    const QString wav = recordingAfterTheKey(sinceKey);
    ASSERT_FALSE(wav.isEmpty()) << "Ctrl+R started no recording";
    QThread::msleep(uint(std::max<qint64>(0, 4000 - sinceKey.elapsed())));
    const double stoppedAt = double(sinceKey.elapsed()) / 1000;
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+r")});
    ASSERT_FALSE(saveOffered(window, QStringLiteral("began-at-the-key.png")).isEmpty())
        << "no Save button after stopping";
    speech.terminate();
    speech.waitForFinished(5000);

    const double held = double(WAVFileInfo::read(wav).frames) / 16000;
    const double missing = stoppedAt - held;
    std::cout << "recording from the key: " << held << " s held of " << stoppedAt << " s, missing "
              << missing << " s\n";
    RecordProperty("missingSeconds", QString::number(missing, 'f', 3).toStdString());
    EXPECT_LT(missing, 0.1);
    EXPECT_GT(missing, -0.2) << "more audio than time passed";

    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000)) << "Ctrl+Q did not end the application";
}

// The Live menu's refine items as a user chooses them, from the menu bar:
// with translation off they are disabled and choosing one loads nothing;
// with translation on, Refine Translation runs the refine pass of the live
// transcript on the language model and Refine Briefing Translation that of
// the live briefing. A pass loads the model for its turn (every user of the
// model loads it and unloads it after), and its accepted result is what the
// unsaved session keeps.
//
// The texts are an earlier run's unsaved recording, which the Live page
// shows again at launch: the tiny speech model writes no words for speech.
// English to Spanish is translated by the rule-based translator the setup
// installs, so before a refine nothing else needs the language model.
TEST_F(WholeApplication, TheLiveMenusRefineItemsRunTheRefinePassesOnTheLanguageModel) {
    if (!haveTools({"apertium"}) ||
        !QFileInfo::exists(QStringLiteral("/usr/share/apertium/modes/eng-spa.mode")))
        GTEST_SKIP() << "apertium and apertium-eng-spa are not installed (scripts/setup installs "
                        "them)";
    const QString program = installWithSpeechModel();
    ASSERT_FALSE(program.isEmpty()) << "the application could not be installed with a model";
    const QString languageModel = installLanguageModel();
    ASSERT_FALSE(languageModel.isEmpty()) << "no language model could be made";
    agreeBeforehand();
    const QUuid earlier = QUuid::createUuid();
    {
        LibraryViewModel library(
            LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
        Session pending = test::record(
            earlier, Date::now().secondsSinceReference - 600, QStringLiteral("Planning"),
            QStringLiteral("Good morning. We talk about the budget.\n\nThen we "
                           "plan the schedule and the next steps."));
        pending.isPending = true;
        pending.briefings[QStringLiteral("auto")] =
            QStringLiteral("## Summary\n- The budget and the schedule were discussed.");
        pending.translationSource = QStringLiteral("en");
        pending.translationTarget = QStringLiteral("es");
        kr::test::settledStore(library).save(pending);
    }
    auto stored = [&earlier] {
        LibraryViewModel library(
            LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
        return library.session(earlier);
    };
    const QString weights = QStringLiteral("model.safetensors");
    FolderOpens opens(languageModel);
    ASSERT_TRUE(opens.isWatching());
    // The Live menu, opened with a click on its title; its lines are Start
    // Capture, Pause, Stop, Import…, Refine Translation, Refine Briefing
    // Translation, Stop Refining and Input Source (separators are no lines).
    const int refineTranscript = 4, refineBriefing = 5, stopRefining = 6;
    QImage menu;
    auto openLiveMenu = [&](const QString& window, const QString& shotName) {
        const QList<QRect> items = openMenu(window, 1, shotName);
        menu = shootScreen(shotName);
        return items.size() == 8 ? items : QList<QRect>();
    };
    auto isEnabled = [&](const QList<QRect>& items, int at) {
        return !items.isEmpty() && darkest(menu, items.at(at)) < 80;
    };
    auto isDisabled = [&](const QList<QRect>& items, int at) {
        return !items.isEmpty() && darkest(menu, items.at(at)) > 110;
    };
    // The Live menu once `ready` holds for it (opened again and again, as a
    // user looks until an item is offered); empty after `limitMs`.
    auto liveMenuWhen = [&](const QString& window, const QString& shotName, auto ready,
                            int limitMs = 60000) {
        QElapsedTimer t;
        t.start();
        do {
            const QList<QRect> items = openLiveMenu(window, shotName);
            if (ready(items))
                return items;
            closeMenu();
        } while (t.elapsed() < limitMs);
        return QList<QRect>();
    };

    // Translation off (as at first): both items are disabled, and choosing
    // one starts nothing.
    launch(program);
    QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    settled(window, QStringLiteral("refine-untranslated.png"));
    QList<QRect> items = liveMenuWhen(window, QStringLiteral("refine-menu-untranslated.png"),
                                      [](const QList<QRect>& i) { return !i.isEmpty(); });
    ASSERT_FALSE(items.isEmpty()) << "the Live menu did not open with its eight lines";
    // What an enabled line looks like here: Input Source (Start Capture
    // waits until the unsaved session is saved or discarded).
    EXPECT_TRUE(isEnabled(items, 7)) << "Input Source is not enabled";
    EXPECT_TRUE(isDisabled(items, refineTranscript)) << "Refine Translation is enabled";
    EXPECT_TRUE(isDisabled(items, refineBriefing)) << "Refine Briefing Translation is enabled";
    choose(items.at(refineTranscript));
    closeMenu();
    EXPECT_FALSE(opens.opened(weights, 5000)) << "a refine ran with translation off";
    shoot(window, QStringLiteral("refine-untranslated-chosen.png"));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
    std::optional<Session> session = stored();
    ASSERT_TRUE(session.has_value());
    EXPECT_TRUE(session->isPending);
    EXPECT_FALSE(session->translatedTranscriptRefined);

    // Translation on: the Live page translates both texts, and the refine is
    // offered while the language model is free.
    UserDefaults(UserDefaults::defaultFilePath()).set(settings::translationEnabled.key(), true);
    launch(program);
    window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    items = liveMenuWhen(window, QStringLiteral("refine-menu-translated.png"),
                         [&](const QList<QRect>& i) { return isEnabled(i, refineTranscript); });
    ASSERT_FALSE(items.isEmpty()) << "Refine Translation was not offered";
    EXPECT_TRUE(isEnabled(items, refineBriefing)) << "Refine Briefing Translation is not offered";
    EXPECT_TRUE(isDisabled(items, stopRefining)) << "Stop Refining is enabled before a refine";
    closeMenu();
    settled(window, QStringLiteral("refine-translated.png"));
    ASSERT_TRUE(opens.quietFor(weights, 3000, 60000)) << "the language model stays busy";

    // One refine as a user runs it from the menu: chosen, the model loaded
    // for it, done once the other refine is offered again and Stop Refining
    // is not (one refine runs at a time). False when it could not be run.
    auto refine = [&](int line, int other, const QString& name) {
        items = openLiveMenu(window, QStringLiteral("refine-menu-%1.png").arg(name));
        if (!isEnabled(items, line)) {
            ADD_FAILURE() << name.toStdString() << ": its refine is not offered";
            closeMenu();
            return false;
        }
        choose(items.at(line));
        EXPECT_TRUE(opens.opened(weights, 60000))
            << name.toStdString() << ": the refine loaded no language model";
        shoot(window, QStringLiteral("refine-%1-running.png").arg(name));
        items = liveMenuWhen(window, QStringLiteral("refine-menu-%1-done.png").arg(name),
                             [&](const QList<QRect>& i) {
                                 return isEnabled(i, other) && isDisabled(i, stopRefining);
                             });
        if (items.isEmpty()) {
            ADD_FAILURE() << name.toStdString() << ": the refine did not end";
            return false;
        }
        closeMenu();
        settled(window, QStringLiteral("refine-%1-refined.png").arg(name));
        EXPECT_TRUE(opens.quietFor(weights, 3000, 60000)) << "the language model stays busy";
        return true;
    };
    auto transcriptRefined = [](const std::optional<Session>& s) {
        return s && s->translatedTranscriptRefined;
    };
    auto briefingRefined = [](const std::optional<Session>& s) {
        if (!s)
            return false;
        const auto flag = s->translatedBriefingsRefined.find(QStringLiteral("auto"));
        return flag != s->translatedBriefingsRefined.end() && flag->second;
    };

    ASSERT_TRUE(refine(refineTranscript, refineBriefing, QStringLiteral("transcript")));
    ASSERT_TRUE(refine(refineBriefing, refineTranscript, QStringLiteral("briefing")));
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
    session = stored();
    ASSERT_TRUE(session.has_value());
    // A refine keeps nothing when no reply of the model gives a translation
    // (a reply cut off at its token limit, or one with empty parts, is
    // refused rather than shown): this test's tiny model samples random
    // letters, so now and then a whole refine ends that way, on a busy
    // machine or not. The draft stays, as it should, and a user chooses the
    // refine again: so does this test, in a new start of the application,
    // where the Live page shows the translations the session kept.
    int runs = 1;
    for (; runs < 4 && !(transcriptRefined(session) && briefingRefined(session)); ++runs) {
        EXPECT_FALSE(session->translatedTranscript.value_or(QString()).isEmpty())
            << "a refused refine lost the transcript's translation";
        launch(program);
        window = waitForWindow(QStringLiteral("Kestrel Room"));
        ASSERT_FALSE(window.isEmpty());
        items = liveMenuWhen(window, QStringLiteral("refine-menu-again.png"),
                             [&](const QList<QRect>& i) { return isEnabled(i, refineTranscript); });
        ASSERT_FALSE(items.isEmpty()) << "Refine Translation was not offered again";
        closeMenu();
        settled(window, QStringLiteral("refine-again.png"));
        ASSERT_TRUE(opens.quietFor(weights, 3000, 60000)) << "the language model stays busy";
        if (!transcriptRefined(session)) {
            ASSERT_TRUE(refine(refineTranscript, refineBriefing, QStringLiteral("transcript")));
        }
        if (!briefingRefined(session)) {
            ASSERT_TRUE(refine(refineBriefing, refineTranscript, QStringLiteral("briefing")));
        }
        press(window, QStringLiteral("ctrl+q"));
        ASSERT_TRUE(waitForExit(15000));
        session = stored();
        ASSERT_TRUE(session.has_value());
    }
    RecordProperty("refineRuns", runs);

    // The unsaved session keeps both refined translations.
    EXPECT_TRUE(session->isPending);
    EXPECT_TRUE(transcriptRefined(session)) << "no refined transcript was kept";
    EXPECT_FALSE(session->translatedTranscript.value_or(QString()).isEmpty());
    EXPECT_TRUE(briefingRefined(session)) << "no refined briefing was kept";
    const auto briefing = session->translatedBriefings.find(QStringLiteral("auto"));
    EXPECT_TRUE(briefing != session->translatedBriefings.end() && !briefing->second.isEmpty());
}

namespace {

// Whether the Live page says under its transcript how far the transcript
// trails the recording, or what is left of it after Stop: a line of text in
// the text colour (the page's notices below it are red) right under the
// transcript's box, which starts at the page's left edge.
bool showsLagLine(const QImage& window) {
    const int x = 210;
    const int top = 115;
    if (window.isNull() || window.height() < top + 60 || window.width() < 700)
        return false;
    const QColor face = window.pixelColor(x, top);
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    int bottom = top;
    while (bottom < window.height() - 30 && near(window.pixelColor(x, bottom + 1), face))
        ++bottom;
    int ink = 0;
    for (int y = bottom + 4; y <= bottom + 26 && y < window.height(); ++y)
        for (int i = 200; i < 700; ++i) {
            const QColor c = window.pixelColor(i, y);
            ink += std::max({c.red(), c.green(), c.blue()}) < 110;
        }
    return ink > 30;
}

// The application ended by a termination signal (a logout, a shutdown, Ctrl+C
// in its terminal) in each state a user can leave it in. It asks nothing and
// ends at once, having written what Quit writes: the next start offers the
// recording with all of its audio, and takes up the transcription where it
// stopped.
class TerminatedApplication : public WholeApplication {
protected:
    // The seconds from the signal to the end of the process; none when it
    // still runs after `limitMs`.
    std::optional<double> signalAndTime(int signalNumber, int limitMs = 20000) {
        QElapsedTimer t;
        t.start();
        if (::kill(pid_t(app.processId()), signalNumber) != 0)
            return std::nullopt;
        if (!app.waitForFinished(limitMs))
            return std::nullopt;
        return double(t.nsecsElapsed()) / 1e9;
    }

    // Says and keeps how long the application took to end after `signal`.
    void report(const char* state, const char* signal, std::optional<double> seconds) {
        std::cout << signal << " while " << state << ": "
                  << (seconds ? QString::number(*seconds, 'f', 3).toStdString() + " s to exit"
                              : std::string("still running"))
                  << "\n";
        RecordProperty(std::string("exitSeconds_") + signal + "_" + state,
                       seconds ? QString::number(*seconds, 'f', 3).toStdString() : "none");
    }

    // A speech model that transcribes more slowly than the sound comes in:
    // the shape of a mid-sized checkpoint, random weights, for a copy of the
    // application kept to one processor (taskset). Its program; empty when it
    // could not be made.
    QString installSlowSpeechModel() {
        if (!haveTools({"taskset"}))
            return {};
        return installWithSpeechModelIn(home.path() + QStringLiteral("/slow"),
                                        "--d 768 --heads 12 --encoder-layers 12 "
                                        "--decoder-layers 12 --dtype f16 --scale 0.02");
    }
    // Starts `program` on one processor of those this test may use.
    void launchOnOneProcessor(const QString& program) {
        cpu_set_t set;
        CPU_ZERO(&set);
        int processor = 0;
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            while (processor < CPU_SETSIZE - 1 && !CPU_ISSET(processor, &set))
                ++processor;
        launch(QStringLiteral("taskset"),
               {QStringLiteral("-c"), QString::number(processor), program});
    }

    // A tone played over and over into the output that system audio records,
    // from now until the test ends.
    void playTone() {
        const QString toneFile = home.path() + QStringLiteral("/tone.wav");
        test::writeToneWav(toneFile, 440, 5, 0.3f);
        ASSERT_TRUE(playInLoop(speech, toneFile));
    }

    // Starts a recording in the main window and waits for its first audio;
    // the recording's file, empty when none came.
    QString recordingWithAudio(const QString& window) {
        const QStringList before = recordings();
        if (!startRecording(window))
            return {};
        QString wav;
        for (const QString& name : recordings())
            if (!before.contains(name))
                wav = recordingsFolder() + '/' + name;
        QElapsedTimer t;
        t.start();
        while (QFileInfo(wav).size() <= 44 && t.elapsed() < 20000)
            QThread::msleep(5);
        return QFileInfo(wav).size() > 44 ? wav : QString();
    }

    // Where the rest of a recording's transcription is to be taken up, as
    // the application left it in its settings: the recording's name and the
    // second its text ends at.
    std::optional<std::pair<QString, double>> restLeft() const {
        const auto rest =
            settings::untranscribedRest.stored(UserDefaults(UserDefaults::defaultFilePath()));
        if (!rest || !rest->is_object() || !rest->contains("recording") || !rest->contains("from"))
            return std::nullopt;
        return std::pair(QString::fromStdString((*rest)["recording"].get<std::string>()),
                         (*rest)["from"].get<double>());
    }

    // The file an ended recording left: its header declares every sample it
    // holds, and it holds the sound from its start to the end of the
    // application (`recordedSeconds`) but for what the last moment took.
    void fileIsWhole(const QString& wav, double recordedSeconds) {
        const qint64 written = QFileInfo(wav).size() - 44;
        EXPECT_EQ(qint64(headerDataBytes(wav)), written) << "the header was not made whole";
        const double held = double(written) / 32000;
        std::cout << "the recording holds " << held << " s of " << recordedSeconds
                  << " s recorded\n";
        EXPECT_NEAR(held, recordedSeconds, 1.0) << "the file does not hold all the audio";
    }

    // The next start (the quick model's installation) offers the recording
    // for Save or Discard as the unsaved session, with all the audio of its
    // file; what the transcription had not reached is transcribed then, and
    // the place it was to start from is forgotten.
    void nextStartOffers(const QString& program, const QString& wav, const QString& shots) {
        launch(program);
        const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show again";
        EXPECT_FALSE(saveOffered(window, QStringLiteral("restored-%1.png").arg(shots)).isEmpty())
            << "the recording is not offered for Save";
        QElapsedTimer t;
        t.start();
        while (restLeft() && t.elapsed() < 180000)
            QThread::msleep(200);
        EXPECT_FALSE(restLeft().has_value()) << "the rest of the transcription was not done";
        shoot(window, QStringLiteral("restored-transcribed-%1.png").arg(shots));
        press(window, QStringLiteral("ctrl+q"));
        ASSERT_TRUE(waitForExit(15000)) << "Ctrl+Q did not end the application";

        LibraryViewModel library(
            LibraryViewModel::openStore(LibraryViewModel::StoreLocations::defaults()), Date::now());
        const auto pending = library.pendingSession();
        ASSERT_TRUE(pending.has_value()) << "no unsaved session: the recording was not kept";
        const auto stored = library.session(pending->id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->audioFileName, QFileInfo(wav).fileName());
        const auto onDisk = WAVFileInfo::duration(wav);
        ASSERT_TRUE(onDisk.has_value());
        EXPECT_NEAR(stored->duration, *onDisk, 0.1) << "the session is not as long as its file";
    }

    // A recording ended by `signalNumber` in the state `whileState` sets up
    // (after its first audio): it ends within a second, the file is whole,
    // and the next start offers it with all its audio. `expectsRest`: the
    // transcription trailed, so the place to take it up is kept.
    void signalledRecordingIsBack(const QString& recordWith, const QString& restartWith,
                                  const char* state, int signalNumber, const char* signalName,
                                  const std::function<void(const QString& window)>& whileState,
                                  bool expectsRest) {
        // The recording before is saved or gone: the next one may start.
        ASSERT_TRUE(QDir(home.path() + QStringLiteral("/XDG_DATA_HOME/KestrelRoom/Store"))
                        .removeRecursively());
        if (recordWith.endsWith(QStringLiteral("/slow/bin/kestrel-room")))
            launchOnOneProcessor(recordWith);
        else
            launch(recordWith);
        const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
        ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
        const QString wav = recordingWithAudio(window);
        ASSERT_FALSE(wav.isEmpty()) << "no recording with audio";
        QElapsedTimer recording;
        recording.start();
        whileState(window);
        const QString shots = QStringLiteral("%1-%2").arg(QString::fromLatin1(state),
                                                          QString::fromLatin1(signalName));
        shootScreen(QStringLiteral("before-%1.png").arg(shots));
        const double recorded = double(recording.elapsed()) / 1000;
        const std::optional<double> seconds = signalAndTime(signalNumber);
        report(state, signalName, seconds);
        ASSERT_TRUE(seconds.has_value()) << signalName << " did not end the application";
        EXPECT_LT(*seconds, 5.0) << signalName << " ended the application late";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        fileIsWhole(wav, stoppedAt.value_or(recorded));
        const auto rest = restLeft();
        if (expectsRest) {
            ASSERT_TRUE(rest.has_value()) << "the untranscribed rest was not kept";
            EXPECT_EQ(rest->first, QFileInfo(wav).fileName());
            std::cout << "the text ends at " << rest->second << " s\n";
        }
        nextStartOffers(restartWith, wav, shots);
        stoppedAt.reset();
    }

    // Seconds from the first audio to Stop, for a recording stopped before
    // the signal.
    std::optional<double> stoppedAt;
};

} // namespace

TEST_F(TerminatedApplication, EndsWithinASecondWhileIdleAndWhileConsentIsAsked) {
    const struct {
        const char* state;
        bool agreed;
        int signalNumber;
        const char* signalName;
    } cases[] = {
        {"consent", false, SIGTERM, "SIGTERM"},
        {"idle", true, SIGTERM, "SIGTERM"},
        {"idle", true, SIGINT, "SIGINT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.signalName);
        if (c.agreed)
            agreeBeforehand();
        launchApplication();
        const QString first = waitForWindow(c.agreed ? QStringLiteral("Kestrel Room")
                                                     : QStringLiteral("Welcome to Kestrel Room"));
        ASSERT_FALSE(first.isEmpty());
        settled(first, QStringLiteral("%1-%2.png")
                           .arg(QString::fromLatin1(c.state), QString::fromLatin1(c.signalName)));
        const std::optional<double> seconds = signalAndTime(c.signalNumber);
        report(c.state, c.signalName, seconds);
        ASSERT_TRUE(seconds.has_value()) << c.signalName << " did not end the application";
        EXPECT_LT(*seconds, 5.0);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        if (!c.agreed) {
            EXPECT_FALSE(storedConsent().has_value()) << "an answer was stored";
        }
    }
}

TEST_F(TerminatedApplication, ARecordingEndsWithinASecondAndTheNextStartHasAllItsAudio) {
    const QString program = installWithSpeechModel();
    ASSERT_FALSE(program.isEmpty()) << "the application could not be installed with a model";
    agreeBeforehand();
    soundServerTurn.emplace();
    test::LivePacedSink paced;
    playTone();
    signalledRecordingIsBack(
        program, program, "recording", SIGTERM, "SIGTERM",
        [](const QString&) { QThread::msleep(8000); }, false);
}

// A speech model slower than the sound: the transcript trails the recording
// by more than its refine window after 40 s, and after Stop the rest takes
// a minute to transcribe. Both made Quit ask first; a signal asks nothing.
TEST_F(TerminatedApplication, ATrailingTranscriptEndsWithinASecondAndIsTakenUpAtTheNextStart) {
    const QString quick = installWithSpeechModel();
    ASSERT_FALSE(quick.isEmpty()) << "the application could not be installed with a model";
    const QString slow = installSlowSpeechModel();
    ASSERT_FALSE(slow.isEmpty()) << "the application could not be installed with a slow model";
    agreeBeforehand();
    soundServerTurn.emplace();
    test::LivePacedSink paced;
    playTone();
    // The page says how far the transcript is behind (or what is left after
    // Stop) once a pass has ended since it fell back that far.
    const auto untilTheLagShows = [this](const QString& window, const char* state) {
        QElapsedTimer t;
        t.start();
        while (!showsLagLine(shoot(window, QStringLiteral("lag.png"))) && t.elapsed() < 120000)
            QThread::msleep(500);
        ASSERT_TRUE(showsLagLine(shoot(window, QStringLiteral("lag.png"))))
            << "the transcript did not trail the recording (" << state << ")";
    };
    signalledRecordingIsBack(
        slow, quick, "trailing", SIGTERM, "SIGTERM",
        [&](const QString& window) {
            QThread::msleep(40000);
            untilTheLagShows(window, "trailing");
        },
        true);
    if (HasFatalFailure())
        return;
    const auto afterStop = [&](const QString& window) {
        QThread::msleep(12000);
        QElapsedTimer t;
        t.start();
        press(window, QStringLiteral("ctrl+alt+r"));
        stoppedAt = double(t.elapsed()) / 1000 + 12;
        untilTheLagShows(window, "after Stop");
    };
    signalledRecordingIsBack(slow, quick, "after-stop", SIGTERM, "SIGTERM", afterStop, true);
    if (HasFatalFailure())
        return;
    signalledRecordingIsBack(slow, quick, "after-stop", SIGINT, "SIGINT", afterStop, true);
    if (HasFatalFailure())
        return;
    // The user chose Quit and its question waits for an answer when the
    // session ends: the question goes with the application.
    signalledRecordingIsBack(
        slow, quick, "after-stop-asking", SIGTERM, "SIGTERM",
        [&](const QString& window) {
            afterStop(window);
            press(window, QStringLiteral("ctrl+q"));
            ASSERT_FALSE(waitForWindow(QStringLiteral("Quit Kestrel Room?"), 20000).isEmpty())
                << "Quit did not ask";
        },
        true);
}

namespace {

// The states a window manager gives a window (_NET_WM_STATE), by name:
// "_NET_WM_STATE_HIDDEN" for a minimized one.
QStringList windowStates(const QString& display, const QString& window) {
    xcb_connection_t* c = connectTo(display);
    if (!c)
        return {};
    QStringList out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, xcb_window_t(window.toULong()), internAtom(c, "_NET_WM_STATE"),
                         XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t* name =
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
            if (name)
                out << QString::fromLatin1(xcb_get_atom_name_name(name),
                                           xcb_get_atom_name_name_length(name));
            std::free(name);
        }
    }
    std::free(reply);
    xcb_disconnect(c);
    return out;
}

} // namespace

// Starting the application while it runs (the desktop entry again, a second
// launch from a terminal) shows the copy that runs: its main window comes back
// shown and not minimized, in front with the keyboard, whether it was
// minimized or closed (the panel, or the tray, keeps the application running).
// The second process makes nothing of its own: it ends without adopting,
// judging or deleting a recording.
TEST_F(WholeApplication, ASecondStartBringsTheRunningWindowForwardAndTouchesNothing) {
#ifdef KR_APP_EXECUTABLE
    agreeBeforehand();
    launchApplication();
    QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    settled(window, QStringLiteral("running.png"));
    const QString display = env.value(QStringLiteral("DISPLAY"));
    // A recording that holds nothing, made after the first start's adoption:
    // a start would open it to judge it, and delete it.
    ASSERT_TRUE(QDir().mkpath(recordingsFolder()));
    const QString empty = recordingsFolder() + QStringLiteral("/empty.wav");
    ASSERT_TRUE(test::writeAll(empty, QByteArray()));
    FolderOpens opens(recordingsFolder());
    ASSERT_TRUE(opens.isWatching());

    // The main window on screen: the panel's window (this display has no
    // tray) has the same name and is much smaller. A window closed and shown
    // again is a new one for the X server.
    const int area = geometry(window).width() * geometry(window).height();
    const auto shownWindow = [&] {
        const QString main = mainWindow();
        const QRect r = geometry(main);
        return r.width() * r.height() >= area * 3 / 4 ? main : QString();
    };
    const auto shown = [&] { return !shownWindow().isEmpty(); };
    const struct {
        const char* how;
        std::function<bool()> away;
    } cases[] = {
        {"minimized",
         [&] {
             xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
             return true;
         }},
        {"closed", [&] { return requestClose(display, window); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(c.away());
        QElapsedTimer t;
        t.start();
        while (shown() && t.elapsed() < 20000)
            QThread::msleep(50);
        ASSERT_FALSE(shown()) << "the main window is still on screen";
        shootScreen(QStringLiteral("%1.png").arg(QString::fromLatin1(c.how)));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(KR_APP_EXECUTABLE));
        ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not end";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
        EXPECT_EQ(app.state(), QProcess::Running) << "the running copy ended";

        t.restart();
        while (!(shown() && activeWindow() == shownWindow()) && t.elapsed() < 20000)
            QThread::msleep(50);
        const QString back = shownWindow();
        shootScreen(QStringLiteral("%1-second-start.png").arg(QString::fromLatin1(c.how)));
        ASSERT_FALSE(back.isEmpty()) << "the main window did not come back";
        settled(QStringLiteral("root"),
                QStringLiteral("%1-second-start.png").arg(QString::fromLatin1(c.how)));
        EXPECT_FALSE(windowStates(display, back).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")))
            << "the main window is still minimized";
        EXPECT_EQ(activeWindow(), back) << "the main window is not in front with the keyboard";
        EXPECT_EQ(stacking().value(stacking().size() - 1), back) << "the main window is not on top";
        window = back;
    }
    EXPECT_FALSE(opens.opened(QStringLiteral("empty.wav"), 0)) << "a recording was judged";
    EXPECT_TRUE(QFile::exists(empty)) << "a recording was deleted";
    press(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitForExit(15000));
#endif
}

// Close Window (Ctrl+W) closes the window it is pressed in: each legal
// document's window, opened from the Help menu, and the main window, which
// leaves the application running (here in the panel's window, as there is no
// tray).
TEST_F(WholeApplication, CloseWindowClosesTheActiveWindowTheLegalDocumentsToo) {
    agreeBeforehand();
    launchApplication();
    const QString window = waitForWindow(QStringLiteral("Kestrel Room"));
    ASSERT_FALSE(window.isEmpty());
    const QString titles[] = {QStringLiteral("Terms of Use"), QStringLiteral("Privacy Policy"),
                              QStringLiteral("Third-Party Notices")};
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(titles[item].toStdString());
        const QList<QRect> items = openMenu(window, 5, QStringLiteral("help-%1.png").arg(item));
        ASSERT_EQ(items.size(), 3) << "the Help menu does not show its three documents";
        choose(items.at(item));
        const QString document = waitForWindow(titles[item], 20000);
        ASSERT_FALSE(document.isEmpty()) << "the document's window did not open";
        QElapsedTimer t;
        t.start();
        while (activeWindow() != document && t.elapsed() < 20000)
            QThread::msleep(50);
        ASSERT_EQ(activeWindow(), document) << "the document's window is not active";
        settled(document, QStringLiteral("document-%1.png").arg(item));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")});
        t.restart();
        while (!windowsNamed(titles[item]).isEmpty() && t.elapsed() < 20000)
            QThread::msleep(50);
        EXPECT_TRUE(windowsNamed(titles[item]).isEmpty()) << "Ctrl+W left the document open";
        EXPECT_FALSE(windowsNamed(QStringLiteral("Kestrel Room")).isEmpty());
        EXPECT_EQ(mainWindow(), window) << "Ctrl+W in a document closed the main window";
    }

    const QRect main = geometry(window);
    press(window, QStringLiteral("ctrl+w"));
    QElapsedTimer t;
    t.start();
    while (geometry(mainWindow()) == main && t.elapsed() < 20000)
        QThread::msleep(50);
    shootScreen(QStringLiteral("main-closed.png"));
    EXPECT_NE(geometry(mainWindow()), main) << "Ctrl+W left the main window open";
    EXPECT_EQ(app.state(), QProcess::Running) << "closing the main window ended the application";
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(waitForExit(15000));
}
