#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kr::ui {

class CaptureViewModel;

// The way into importing a file: whether "Import…" may be offered, and the
// file choice that starts the import.
namespace AudioImport {

// What the file dialog is asked to show.
struct PickerRequest {
    // "Choose a recording to transcribe." in the interface language.
    QString message;
    // "Transcribe" in the interface language.
    QString confirmLabel;
    // The allowed types, in order: any audio, any video, MPEG-4 video, MPEG-4
    // audio, MP3, WAV, AIFF, QuickTime video (MIME types; "audio/*" and
    // "video/*" stand for every type of their kind).
    QStringList mimeTypes;
    // The same as one name filter ("Audio and video (*.wav *.mp3 …)"), for
    // dialogs that filter by file name.
    QString nameFilter;
};

// Shows a modal dialog for one file (no folders) and returns the chosen file's
// path, or none when the user cancels. The window supplies it.
using FilePicker = std::function<std::optional<QString>(const PickerRequest&)>;

// True while the recorder is idle, no speech model is being loaded, no refine
// runs and no unsaved session waits.
bool isAvailable(const CaptureViewModel& capture, bool isRefining, bool hasPendingSession);

PickerRequest pickerRequest();

// Asks the picker for a file; when one is chosen, shows the Live pane and
// starts the import without waiting for it. A cancelled choice changes
// nothing.
void present(CaptureViewModel& capture, const std::function<void()>& showLivePane,
             const FilePicker& picker);

} // namespace AudioImport

} // namespace kr::ui
