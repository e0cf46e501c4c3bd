#pragma once

#include "KRPersistence/Session.h"

#include <QByteArray>
#include <optional>
#include <vector>

// Lists and maps of the object store are kept as JSON text in one column each.
namespace kr::jsoncolumns {

QByteArray encode(const std::vector<double>& list);
QByteArray encode(const TextMap& map);
QByteArray encode(const FlagMap& map);

// Absent when the text is not JSON of the expected shape.
std::optional<std::vector<double>> decodeDoubleList(const QByteArray& text);
std::optional<TextMap> decodeTextMap(const QByteArray& text);
std::optional<FlagMap> decodeFlagMap(const QByteArray& text);

} // namespace kr::jsoncolumns
