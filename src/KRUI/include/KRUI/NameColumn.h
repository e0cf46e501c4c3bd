#pragma once

#include <QString>
#include <vector>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// The width a column of names needs: each name in the semibold system font plus
// the row's other content (icon, insets), both scaled by the user's sidebar
// size setting.
struct NameColumn {
    struct Row {
        QString name;
        double chrome = 0; // width besides the text
    };

    static double needed(const std::vector<Row>& rows);
    static double needed(const std::vector<Row>& rows, const UserDefaults& defaults);
};

} // namespace kr::ui
