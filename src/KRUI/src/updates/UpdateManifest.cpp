/*
 * Turns the manifest's bytes into a list of releases, or throws at the first thing that doesn't
 * fit. The nesting depth is checked first, then the JSON is parsed, then the releases are decoded
 * in array order. Failures leave through one throwing helper, so a partly filled manifest is never
 * returned.
 */
#include "updates/UpdateManifest.h"

#include "KRCore/JsonNesting.h"
#include "updates/AppBuildDate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cstddef>
#include <string_view>

namespace kr::ui {

namespace {

[[noreturn]] void fail(const QString& why) {
    throw UpdateManifestError(why.toStdString());
}

QString requiredString(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    // A missing key reads as an undefined value, so this one test rejects missing, null and
    // non-text fields alike. An empty string passes.
    if (!v.isString())
        fail(QStringLiteral("release field '%1' is missing or not text").arg(key));
    return v.toString();
}

UpdateRelease decodeRelease(const QJsonValue& value) {
    if (!value.isObject())
        fail(QStringLiteral("a release is not an object"));
    const QJsonObject o = value.toObject();
    UpdateRelease release;
    release.version = requiredString(o, QStringLiteral("version"));
    const QString dateText = requiredString(o, QStringLiteral("buildDate"));
    const auto date = AppBuildDate::parse(dateText);
    if (!date)
        fail(QStringLiteral("Unreadable build date '%1'.").arg(dateText));
    release.buildDate = *date;
    // The address is handed to the desktop to open; anything but a web page on
    // https (a local file, a share, a launcher) would let the manifest's server
    // run or open things on the user's machine.
    const QUrl url(requiredString(o, QStringLiteral("url")), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        fail(QStringLiteral("release url is not an https address"));
    release.url = url;
    // Absent and null notes both leave the optional empty, while a number or an object rejects the
    // release.
    const QJsonValue notes = o.value(QStringLiteral("notes"));
    if (notes.isString())
        release.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        fail(QStringLiteral("release notes are not text"));
    return release;
}

} // namespace

UpdateManifest UpdateManifest::decode(const QByteArray& json) {
    // Has to come before the parse, so that the parser never sees input nested too deeply. The
    // view borrows json's bytes without copying them.
    if (json_nesting::nestsDeeperThan(
            std::string_view(json.constData(), static_cast<std::size_t>(json.size()))))
        fail(QStringLiteral("nested deeper than %1 levels").arg(json_nesting::maxDepth));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Empty input ends here as a parse error; a top-level array parses but is not an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("not a JSON object"));
    const QJsonValue releases = doc.object().value(QStringLiteral("releases"));
    if (!releases.isArray())
        fail(QStringLiteral("'releases' is missing or not an array"));
    UpdateManifest manifest;
    // An empty array gives a manifest without releases, not an error.
    for (const QJsonValue& r : releases.toArray())
        manifest.releases.append(decodeRelease(r));
    return manifest;
}

} // namespace kr::ui
