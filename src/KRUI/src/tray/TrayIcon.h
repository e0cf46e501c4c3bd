#pragma once

#include "tray/TrayPanel.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace kr::ui {

// The application's icon in the desktop's tray and what hangs from it: a click
// opens the small panel under the icon, and the context menu carries the same
// rule-driven actions for trays that only show menus. The icon is the
// waveform, filled while a recording runs.
//
// Where the desktop has no tray, the panel is a small normal window instead,
// shown with the main window.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // `useTray` false makes the panel a normal window even where a tray
    // exists (the tests, and desktops whose tray cannot be trusted).
    explicit TrayIcon(bool useTray, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the icon is in a tray; otherwise the panel is a normal window.
    bool hasTray() const { return tray_ != nullptr; }
    TrayPanel* panel() const { return panel_.get(); }
    QMenu* contextMenu() const { return menu_.get(); }
    QSystemTrayIcon* tray() const { return tray_; }

    void show(const TrayPanel::State& state, bool isRecording);
    bool isRecordingIcon() const { return recordingIcon_; }
    // "waveform.circle.fill" while recording, else "waveform".
    static QString iconName(bool isRecording);

    // Opens the panel: under the tray icon, or where the pointer is when the
    // tray does not say where the icon is; as a window without a tray.
    void openPanel();

signals:
    void actionRequested(CaptureAction action);
    void sourceChosen(AudioSource source);
    void viewLiveSessionRequested();
    void settingsRequested();
    void quitRequested();
    // The panel or the context menu came on screen.
    void shown();

private:
    void buildMenu();
    // Brings the menu's items to the panel's state, touching only the items
    // whose text or state differs: the menu may be open under the pointer.
    void syncMenu();
    void syncRow(const std::vector<CaptureButtonSpec>& row);

    std::unique_ptr<TrayPanel> panel_;
    std::unique_ptr<QMenu> menu_;
    QAction* status_ = nullptr;
    // The capture row's items, one per button of the row last shown.
    std::vector<QAction*> rowActions_;
    std::vector<CaptureButtonSpec> row_;
    QAction* error_ = nullptr;
    QMenu* sources_ = nullptr;
    std::vector<std::pair<AudioSource, QAction*>> sourceActions_;
    QSystemTrayIcon* tray_ = nullptr;
    bool recordingIcon_ = false;
};

} // namespace kr::ui
