// GLib's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include "kit/ReduceMotion.h"

namespace kr::ui {

namespace {
constexpr const char* schemaId = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";
} // namespace

// Owns the GLib references behind the setting. The members stay empty when the schema or its key
// is missing, which is how the other methods recognise that case.
struct ReduceMotion::Desktop {
    GSettingsBackend* backend = nullptr;
    GSettings* settings = nullptr;
    gulong handler = 0;

    ~Desktop() {
        if (settings) {
            // The handler holds a raw ReduceMotion pointer, so it is disconnected before the
            // reference is dropped; the settings object could outlive this one if referenced
            // elsewhere.
            if (handler)
                g_signal_handler_disconnect(settings, handler);
            g_object_unref(settings);
        }
        if (backend)
            g_object_unref(backend);
    }
};

ReduceMotion& ReduceMotion::shared() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static ReduceMotion* instance = new ReduceMotion(Store::desktop);
    return *instance;
}

ReduceMotion::ReduceMotion(Store store, QObject* parent)
    : QObject(parent), desktop_(std::make_unique<Desktop>()) {
    // g_settings_new() aborts the process on a missing schema, so the schema
    // and its key are looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, animationsKey)) {
        // For the desktop store the backend stays null, which makes GSettings use its default one.
        if (store == Store::memory)
            desktop_->backend = g_memory_settings_backend_new();
        desktop_->settings = g_settings_new_full(schema, desktop_->backend, nullptr);
        // The swapped form passes this as the callback's first argument.
        desktop_->handler = g_signal_connect_swapped(
            desktop_->settings, "changed::enable-animations",
            G_CALLBACK(+[](ReduceMotion* self) { self->desktopChanged(); }), this);
    }
    // The lookup returned a reference of our own; the settings object keeps its own.
    if (schema)
        g_settings_schema_unref(schema);
    // Sets the baseline that later changes are compared with, without emitting.
    lastPublished_ = isOn();
}

ReduceMotion::~ReduceMotion() = default;

bool ReduceMotion::hasDesktopSetting() const {
    return desktop_->settings != nullptr;
}

bool ReduceMotion::isOn() const {
    if (override_value_)
        return *override_value_;
    // Inverted, because the key says that animations are enabled.
    if (desktop_->settings)
        return !g_settings_get_boolean(desktop_->settings, animationsKey);
    return false;
}

void ReduceMotion::setOverride(std::optional<bool> reduceMotion) {
    override_value_ = reduceMotion;
    publishIfChanged();
}

void ReduceMotion::setDesktopAnimationsEnabled(bool enabled) {
    // Nothing is published here: the change comes back through the "changed" handler.
    if (desktop_->settings)
        g_settings_set_boolean(desktop_->settings, animationsKey, enabled ? TRUE : FALSE);
}

void ReduceMotion::desktopChanged() {
    publishIfChanged();
}

void ReduceMotion::publishIfChanged() {
    // Compares the effective value, whatever its source: setting an override of true while the
    // desktop already has animations off emits nothing.
    const bool now = isOn();
    if (now == lastPublished_)
        return;
    lastPublished_ = now;
    emit changed(now);
}

} // namespace kr::ui
