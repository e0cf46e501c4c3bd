#pragma once

#include <QObject>
#include <memory>
#include <optional>

namespace kr::ui {

// Whether the interface should hold still: pulsing and turning stop, and state
// changes use a short ease-out instead. Follows the desktop's
// "enable-animations" setting (org.gnome.desktop.interface) through GSettings
// where that schema is installed, live; without it motion stays on. An
// override, when set, wins over the desktop.
class ReduceMotion final : public QObject {
    Q_OBJECT

public:
    enum class Store {
        desktop, // the desktop's settings backend
        memory,  // a private in-memory backend, for tests of the desktop path
    };

    // The process-wide switch the kit's widgets follow, over the desktop store.
    static ReduceMotion& shared();

    explicit ReduceMotion(Store store = Store::desktop, QObject* parent = nullptr);
    ~ReduceMotion() override;

    bool isOn() const;
    // Whether the desktop's setting exists here.
    bool hasDesktopSetting() const;

    void setOverride(std::optional<bool> reduceMotion);
    std::optional<bool> overrideValue() const { return override_value_; }

    // Writes the desktop setting through this switch's store (meant for the
    // memory store; the desktop store would change the user's setting).
    void setDesktopAnimationsEnabled(bool enabled);

signals:
    void changed(bool reduceMotion);

private:
    struct Desktop;
    void desktopChanged();
    void publishIfChanged();

    std::unique_ptr<Desktop> desktop_;
    std::optional<bool> override_value_;
    bool lastPublished_ = false;
};

} // namespace kr::ui
