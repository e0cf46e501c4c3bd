/*
 * Decides when an import may be offered, describes the file choice to a dialog, and hands the
 * chosen path to the view model. The dialog itself comes in as a function, so nothing here depends
 * on a window. One list of allowed types feeds both the MIME types and the name filter, which
 * keeps the two in step.
 */
#include "capture/AudioImport.h"

#include "KRCore/Messages.h"
#include "capture/CaptureViewModel.h"

#include <QMimeDatabase>
#include <QPointer>
#include <set>

namespace kr::ui::AudioImport {

namespace {

const QStringList allowedTypes = {
    QStringLiteral("audio/*"),      QStringLiteral("video/*"),
    QStringLiteral("video/mp4"),    QStringLiteral("audio/mp4"),
    QStringLiteral("audio/mpeg"),   QStringLiteral("audio/x-wav"),
    QStringLiteral("audio/x-aiff"), QStringLiteral("video/quicktime"),
};

bool matches(const QMimeType& type, const QString& pattern) {
    if (pattern.endsWith(QLatin1String("/*")))
        return type.name().startsWith(pattern.left(pattern.size() - 1));
    return type.inherits(pattern);
}

QString nameFilter() {
    QMimeDatabase db;
    // Types can share a glob; the set keeps one of each, in sorted order.
    std::set<QString> patterns;
    for (const QMimeType& type : db.allMimeTypes())
        for (const QString& allowed : allowedTypes)
            if (matches(type, allowed)) {
                for (const QString& glob : type.globPatterns())
                    patterns.insert(glob);
                break;
            }
    QStringList list(patterns.begin(), patterns.end());
    return KestrelRoom::tr("Audio and video") + QStringLiteral(" (") + list.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

} // namespace

bool isAvailable(const CaptureViewModel& capture, bool isRefining, bool hasPendingSession) {
    return capture.state() == CaptureState::idle && !capture.isInitializing() && !isRefining &&
           !hasPendingSession;
}

PickerRequest pickerRequest() {
    PickerRequest request;
    request.message = KestrelRoom::tr("Choose a recording to transcribe.");
    request.confirmLabel = KestrelRoom::tr("Transcribe");
    request.mimeTypes = allowedTypes;
    request.nameFilter = nameFilter();
    return request;
}

void present(CaptureViewModel& capture, const std::function<void()>& showLivePane,
             const FilePicker& picker) {
    // Calling an empty std::function throws, so a missing picker ends here; a missing showLivePane
    // is merely skipped.
    if (!picker)
        return;
    const std::optional<QString> chosen = picker(pickerRequest());
    if (!chosen)
        return;
    if (showLivePane)
        showLivePane();
    // Started, not awaited.
    [[maybe_unused]] auto importing = capture.importAudioFile(*chosen);
}

} // namespace kr::ui::AudioImport
