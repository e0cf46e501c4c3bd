#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

namespace kr::ui {

// One release of the manifest. Only buildDate decides; version is shown and
// url is opened in the user's browser, so it is always an https address.
struct UpdateRelease {
    QString version;
    QDateTime buildDate;
    QUrl url;
    std::optional<QString> notes;

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// Why a manifest could not be read (the detail is never shown to the user).
class UpdateManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The release manifest, read all or nothing: a single bad release makes the
// whole manifest unreadable.
struct UpdateManifest {
    QList<UpdateRelease> releases;

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;

    // Throws UpdateManifestError for anything but an object whose "releases" is
    // an array of well-formed releases.
    static UpdateManifest decode(const QByteArray& json);
};

} // namespace kr::ui
