/*
 * Checks how the export settings are read from and written to a JSON defaults file, and how any
 * body size is mapped to an offered one. The storage tests give an ExportSettings object the
 * fixture's UserDefaults, then read the result through a second UserDefaults on the same path, so
 * only what reached the file counts. Stored values of the wrong type or outside the offered sizes
 * read as the defaults, true and 13.
 */
#include "KRCore/Settings.h"
#include "KRCore/UserDefaults.h"
#include "KRDocuments/ExportSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace kr;
using json = nlohmann::json;

namespace {

// Settings over a real defaults file; `relaunch` reads it as the next launch would.
struct ExportSettingsFixture {
    // The order of these members matters: path is built from dir, and defaults from path.
    // Destruction runs in reverse, so defaults goes before the directory is removed.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Defaults.json"));
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(path);

    std::unique_ptr<ExportSettings> relaunch() const {
        return std::make_unique<ExportSettings>(std::make_shared<UserDefaults>(path));
    }
    std::optional<json> stored(const QString& key) const { return UserDefaults(path).object(key); }
};

} // namespace

TEST(ExportSettings, ReadingStoredValuesByType) {
    struct Case {
        const char* name;
        std::optional<json> disclaimer;
        // nullopt leaves the key out of the file, whereas a JSON null is stored under it; both
        // must read as 13.
        std::optional<json> size;
        bool expectedDisclaimer;
        double expectedSize;
    };
    const std::vector<Case> cases = {
        {"empty defaults", std::nullopt, std::nullopt, true, 13},
        {"stored false and 18", false, 18.0, false, 18},
        {"an integer size in the list", true, 9, true, 9},
        {"a string under the Boolean key", "false", 13.0, true, 13},
        {"a number under the Boolean key", 0, 13.0, true, 13},
        {"15 is not offered", std::nullopt, 15.0, true, 13},
        {"0", std::nullopt, 0.0, true, 13},
        {"72", std::nullopt, 72.0, true, 13},
        {"a string size", std::nullopt, "18", true, 13},
        {"a Boolean size", std::nullopt, true, true, 13},
        {"null", std::nullopt, nullptr, true, 13},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps a value stored by one row from reaching the next.
        ExportSettingsFixture f;
        if (c.disclaimer)
            f.defaults->set(settings::exportIncludesDisclaimer.key(), *c.disclaimer);
        if (c.size)
            f.defaults->set(settings::exportPdfBodySize.key(), *c.size);
        ExportSettings settings(f.defaults);
        EXPECT_EQ(settings.includesDisclaimer(), c.expectedDisclaimer) << c.name;
        EXPECT_EQ(settings.pdfBodySize(), c.expectedSize) << c.name;
        // A replaced value is not written back.
        EXPECT_EQ(f.stored(settings::exportPdfBodySize.key()).value_or(nullptr),
                  c.size.value_or(nullptr))
            << c.name;
    }
}

TEST(ExportSettings, EveryAssignmentWritesAndOnlyChangesNotify) {
    ExportSettingsFixture f;
    ExportSettings settings(f.defaults);
    QSignalSpy sizes(&settings, &ExportSettings::pdfBodySizeChanged);
    QSignalSpy notices(&settings, &ExportSettings::includesDisclaimerChanged);

    // 13 is already the value in use, so the file gains an entry but no signal is sent.
    settings.setPdfBodySize(13);
    EXPECT_EQ(f.stored(settings::exportPdfBodySize.key()), json(13.0));
    EXPECT_EQ(sizes.count(), 0);
    settings.setPdfBodySize(16);
    EXPECT_EQ(f.stored(settings::exportPdfBodySize.key()), json(16.0));
    EXPECT_EQ(sizes.count(), 1);

    settings.setIncludesDisclaimer(true);
    EXPECT_EQ(f.stored(settings::exportIncludesDisclaimer.key()), json(true));
    EXPECT_EQ(notices.count(), 0);
    settings.setIncludesDisclaimer(false);
    EXPECT_EQ(f.stored(settings::exportIncludesDisclaimer.key()), json(false));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_FALSE(f.relaunch()->includesDisclaimer());
    EXPECT_EQ(f.relaunch()->pdfBodySize(), 16);
}

TEST(ExportSettings, ASizeOutsideTheListLastsForThisRunOnly) {
    ExportSettingsFixture f;
    ExportSettings settings(f.defaults);
    for (double size : {15.0, 0.0, -4.0, 1e9, std::nan("")}) {
        settings.setPdfBodySize(size);
        // NaN is not equal to itself, so EXPECT_EQ would fail even when the value was kept.
        if (std::isnan(size))
            EXPECT_TRUE(std::isnan(settings.pdfBodySize()));
        else
            EXPECT_EQ(settings.pdfBodySize(), size);
        EXPECT_EQ(f.relaunch()->pdfBodySize(), 13) << size;
    }
}

// A finite size goes to the nearest offered one, and a tie goes to the smaller: 15 lies midway
// between 14 and 16 and gives 14, while 15.1 gives 16. Sizes past either end stop at 9 or 18. NaN
// and both infinities give the default, 13.
TEST(ExportSettings, UsableBodySizeIsAlwaysAnOfferedSize) {
    const std::vector<std::pair<double, double>> cases = {
        {13, 13}, {9, 9},  {18, 18},  {15, 14}, {17, 16},           {14.9, 14},     {15.1, 16},
        {0, 9},   {-1, 9}, {1e9, 18}, {72, 18}, {std::nan(""), 13}, {INFINITY, 13}, {-INFINITY, 13},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(ExportSettings::usableBodySize(size), expected) << size;
}
