#pragma once

#include "capture/AudioImport.h"
#include "livebar/LiveToolbar.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kr::ui {

class AppCore;
class CaptureBinding;
class KestrelRoomCommands;
class LiveMenu;

class MainWindow;
class TrayIcon;

// The application's windows over its core: the main window with its menu bar
// and live toolbar, the tray icon with its panel (a small window of its own
// where the desktop has no tray), and the capture binding they share.
//
// Closing the main window keeps the application running while the tray icon
// exists; without a tray it runs while the panel window is open. Quit ends it,
// and a recording that runs at that moment first has its latest state written
// into its pending session and its file's header made whole.
class AppWindows final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Put the icon in the desktop's tray when there is one.
        bool useTray = true;
        // Asks for a file to import; a file dialog over the main window when
        // absent.
        AudioImport::FilePicker chooseImportFile;
        // Ends the event loop; QCoreApplication::quit when absent.
        std::function<void()> quit;
        // Asks whether to quit while a recording's transcription is still
        // under way; a question over the main window when absent.
        std::function<bool()> confirmQuit;
    };

    explicit AppWindows(AppCore& core, QObject* parent = nullptr);
    AppWindows(AppCore& core, Options options, QObject* parent = nullptr);
    ~AppWindows() override;

    // Shows the main window (and the panel window where there is no tray).
    void show();
    // Shows the main window again when it was closed, restores it when
    // minimized, raises and activates it.
    void openMainWindow();
    // Writes what a running recording holds, then ends the application.
    // While a live recording's transcription is still being done (after
    // Stop, or trailing by more than a refine window) it asks first; quit
    // anyway, the rest is transcribed at the next start.
    void quit();
    // A termination request (SIGTERM, SIGINT: a logout, a shutdown, Ctrl+C
    // in a terminal): writes what quit() writes once the user has said to
    // go on, then ends the application at once. Asks nothing; a question or
    // a sheet on screen ends with the rest, and no window can refuse.
    void terminate();
    // What quit() writes for a running recording
    // (RecordingSession::prepareQuit): the current snapshot to the pending
    // session, the recording file's header made whole off this thread; the
    // same while the rest of an earlier recording is transcribed. Does
    // nothing when neither runs, and nothing the second time.
    void saveRunningRecording();

    MainWindow* mainWindow() const { return window_.get(); }
    TrayIcon* tray() const { return tray_.get(); }
    KestrelRoomCommands* commands() const { return commands_.get(); }
    CaptureBinding* binding() const { return binding_.get(); }
    LiveToolbar* toolbar() const { return toolbar_; }
    LiveMenu* liveMenu() const { return liveMenu_.get(); }

private:
    // Whether to go on with a quit (asks while a transcription is under way).
    bool confirmQuit();
    // What every way of ending shares once it goes on: the running recording
    // written, the language model's work stopped, the event loop ended
    // (asked: windows may still refuse to close, as on any quit).
    enum class Ending { asked, atOnce };
    void end(Ending how);
    void refresh();
    QWidget* makeLivePane(QWidget* parent);
    QWidget* makeSettingsPane(QWidget* parent);
    QWidget* makeLibraryPane(QWidget* parent);
    std::optional<QString> pickFile(const AudioImport::PickerRequest& request);

    AppCore& core_;
    Options options_;
    std::unique_ptr<CaptureBinding> binding_;
    std::unique_ptr<MainWindow> window_;
    QPointer<LiveToolbar> toolbar_;
    std::unique_ptr<KestrelRoomCommands> commands_;
    std::unique_ptr<LiveMenu> liveMenu_;
    std::unique_ptr<TrayIcon> tray_;
};

} // namespace kr::ui
