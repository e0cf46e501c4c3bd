#pragma once

#include <KRAudioCapture/CaptureTypes.h>
#include <QString>
#include <concepts>
#include <cstddef>
#include <functional>

namespace kr::ui {

// Whether a live capture may be offered now, and if not, what stands in the
// way: the first-run recording consent first, then the permission that the
// selected source needs. Holds no state and does nothing; the capture controls,
// the tray panel and the Live menu evaluate it each time they are drawn.
class CaptureGate {
public:
    enum class Case { needsConsent, needsPermission, ready };

    constexpr CaptureGate(Case value) : value_(value) {}

    static CaptureGate evaluate(bool consentAcknowledged, bool permissionGranted);

    // From the consent model (didAcknowledge()) and the permissions model
    // (isGranted(source)), read afresh on every evaluation.
    template <typename Consent, typename Permissions>
    requires requires(const Consent& c, const Permissions& p, AudioSource s) {
        { c.didAcknowledge() } -> std::convertible_to<bool>;
        { p.isGranted(s) } -> std::convertible_to<bool>;
    }
    static CaptureGate evaluate(const Consent& consent, const Permissions& permissions,
                                AudioSource source) {
        const bool acknowledged = consent.didAcknowledge();
        // Consent comes first: the permission is not even looked at without it.
        if (!acknowledged)
            return Case::needsConsent;
        return evaluate(true, permissions.isGranted(source));
    }

    // The permission row a source needs: "microphone" for the microphone,
    // "screen-audio" for system audio.
    static QString permissionIdentifier(AudioSource source);

    constexpr Case value() const { return value_; }
    constexpr bool isReady() const { return value_ == Case::ready; }

    friend constexpr bool operator==(CaptureGate, CaptureGate) = default;

private:
    Case value_;
};

} // namespace kr::ui

template <>
struct std::hash<kr::ui::CaptureGate> {
    std::size_t operator()(kr::ui::CaptureGate gate) const noexcept {
        return std::hash<int>()(int(gate.value()));
    }
};
