#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kr::session {

// How often each spoken-language code was reported during one recording, in
// the order the codes were first reported. The leader is the code with the
// most votes; of codes with equal votes the one reported first leads, so the
// result never depends on a table's layout.
class LanguageVotes {
public:
    void add(const QString& code);
    std::optional<QString> leader() const;
    int votes(const QString& code) const;
    bool isEmpty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<QString, int>> entries_;
};

} // namespace kr::session
