/*
 * Answers whether sound can be captured by asking the sound server, and opens a mixer or settings
 * program. Both status checks make a short-lived connection and look up the default device, so
 * they reflect the moment of the call, and a server that cannot be reached counts as no
 * permission.
 */
#include "KRAudioCapture/CapturePermissions.h"

#include "PulseConnection.h"

#include <QProcess>
#include <QStandardPaths>

namespace kr {

namespace {

bool launchSoundSettings(SoundSettingsPage page) {
    const QStringList command = soundSettingsCommand(page);
    if (command.isEmpty())
        return false;
    // The program runs on its own; true means only that it was started.
    return QProcess::startDetached(command.first(), command.mid(1));
}

} // namespace

QStringList soundSettingsCommand(SoundSettingsPage page) {
    // Only pavucontrol can be sent to a tab; its fourth is the input devices.
    QStringList pavucontrol{QStringLiteral("pavucontrol")};
    if (page == SoundSettingsPage::input)
        pavucontrol << QStringLiteral("--tab=4");
    const QList<QStringList> candidates = {
        pavucontrol,
        {QStringLiteral("pavucontrol-qt")},
        {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
        {QStringLiteral("xfce4-mixer")},
    };
    // The first installed program wins, and its full path replaces the bare name. With none
    // installed the list is empty, which launchSoundSettings() turns into false.
    for (const QStringList& c : candidates) {
        const QString program = QStandardPaths::findExecutable(c.first());
        if (!program.isEmpty())
            return QStringList{program} + c.mid(1);
    }
    return {};
}

CapturePermissionStatus MicrophonePermission::status() {
    try {
        auto connection = pulse::PulseConnection::connect("permission");
        const std::string input = connection->serverInfo().defaultSource;
        // A default name alone is not enough: the server must also know the source.
        if (!input.empty() && connection->sourceInfo(input))
            return CapturePermissionStatus::authorized;
    } catch (const pulse::PulseError&) {
    }
    return CapturePermissionStatus::denied;
}

bool MicrophonePermission::openSettings() {
    return launchSoundSettings(SoundSettingsPage::input);
}

bool ScreenRecordingPermission::isGranted() {
    try {
        auto connection = pulse::PulseConnection::connect("permission");
        const std::string output = connection->serverInfo().defaultSink;
        if (output.empty())
            return false;
        const auto sink = connection->sinkInfo(output);
        // Output is recorded through the sink's monitor source, so that source has to exist as
        // well.
        return sink && !sink->monitorSource.empty() && connection->sourceInfo(sink->monitorSource);
    } catch (const pulse::PulseError&) {
        return false;
    }
}

bool ScreenRecordingPermission::openSettings() {
    return launchSoundSettings(SoundSettingsPage::any);
}

} // namespace kr
