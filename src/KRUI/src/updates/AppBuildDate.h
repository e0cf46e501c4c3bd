#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kr::ui {

// The running build's date, which is all the update check compares: releases
// are ordered by build date alone, never by their version names.
namespace AppBuildDate {

// The key of the build date in the application's build information.
inline constexpr const char* infoKey = "KRBuildDate";

// An RFC 3339 date-time to the whole second with "Z" or a "+hh:mm"/"-hh:mm"
// offset, or a calendar date "yyyy-MM-dd" meaning midnight UTC; surrounding
// white space is ignored. Anything else (fractions, a missing zone, a date that
// does not exist) has no date. The result is in UTC.
std::optional<QDateTime> parse(const QString& text);

// The build date held in a build-information map: its text under infoKey, when
// it is text and parses.
std::optional<QDateTime> value(const QVariantMap& info);

// This process's build date, read once from AppInfo::main().
const std::optional<QDateTime>& current();

} // namespace AppBuildDate

} // namespace kr::ui
