#include "JsonColumns.h"

#include "KRCore/JsonNesting.h"

#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kr::jsoncolumns {

namespace {

QByteArray dump(const nlohmann::json& j) {
    const std::string s = j.dump();
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A column of another program's nested past the limit reads as a damaged one.
std::optional<nlohmann::json> parse(const QByteArray& text) {
    if (json_nesting::nestsDeeperThan(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
        return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

} // namespace

QByteArray encode(const std::vector<double>& list) {
    nlohmann::json j = nlohmann::json::array();
    // JSON has no form for a number that is not finite; it is kept as 0 rather
    // than written as a null that would no longer read back as a list of numbers.
    for (double v : list)
        j.push_back(std::isfinite(v) ? v : 0.0);
    return dump(j);
}

QByteArray encode(const TextMap& map) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : map)
        j[k.toStdString()] = v.toStdString();
    return dump(j);
}

QByteArray encode(const FlagMap& map) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : map)
        j[k.toStdString()] = v;
    return dump(j);
}

std::optional<std::vector<double>> decodeDoubleList(const QByteArray& text) {
    const auto j = parse(text);
    if (!j || !j->is_array())
        return std::nullopt;
    std::vector<double> out;
    out.reserve(j->size());
    for (const auto& e : *j) {
        if (!e.is_number())
            return std::nullopt;
        out.push_back(e.get<double>());
    }
    return out;
}

std::optional<TextMap> decodeTextMap(const QByteArray& text) {
    const auto j = parse(text);
    if (!j || !j->is_object())
        return std::nullopt;
    TextMap out;
    for (const auto& [k, v] : j->items()) {
        if (!v.is_string())
            return std::nullopt;
        out[QString::fromStdString(k)] = QString::fromStdString(v.get<std::string>());
    }
    return out;
}

std::optional<FlagMap> decodeFlagMap(const QByteArray& text) {
    const auto j = parse(text);
    if (!j || !j->is_object())
        return std::nullopt;
    FlagMap out;
    for (const auto& [k, v] : j->items()) {
        if (!v.is_boolean())
            return std::nullopt;
        out[QString::fromStdString(k)] = v.get<bool>();
    }
    return out;
}

} // namespace kr::jsoncolumns
