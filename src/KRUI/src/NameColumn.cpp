#include "KRUI/NameColumn.h"

#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace kr::ui {

namespace {
// Small (1), medium (2) and large (3) sidebar rows, as thirteenths of the
// medium size; widths are multiplied before dividing so whole results stay whole.
double scaleNumerator(const UserDefaults& defaults) {
    switch (settings::sidebarRowSize.value(defaults)) {
    case 1:
        return 11.0;
    case 3:
        return 15.0;
    default:
        return 13.0;
    }
}
} // namespace

double NameColumn::needed(const std::vector<Row>& rows) {
    return needed(rows, *UserDefaults::standard());
}

double NameColumn::needed(const std::vector<Row>& rows, const UserDefaults& defaults) {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const double systemSize = system.pointSizeF() > 0 ? system.pointSizeF() : 13.0;
    double widest = 0;
    for (const Row& row : rows) {
        // Read for every row, so a change of the setting mid-way is honoured.
        const double scale = scaleNumerator(defaults);
        QFont font = system;
        font.setPointSizeF(systemSize * scale / 13.0);
        font.setWeight(QFont::DemiBold);
        const double width =
            QFontMetricsF(font).horizontalAdvance(row.name) + row.chrome * scale / 13.0;
        widest = std::max(widest, width);
    }
    return std::ceil(widest);
}

} // namespace kr::ui
