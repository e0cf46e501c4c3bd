#pragma once

#include <QObject>
#include <memory>

namespace kr {
class UserDefaults;
}

namespace kr::ui {

// Whether the user has accepted the terms of use and the privacy policy,
// stored as settings::consentAcknowledged. Nothing is recorded before
// the acknowledgement; one model serves the process.
class ConsentViewModel : public QObject {
    Q_OBJECT
public:
    // Reads the stored acknowledgement (an absent key reads as false). The
    // application passes the standard user defaults.
    explicit ConsentViewModel(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    bool didAcknowledge() const { return didAcknowledge_; }
    // Changes the value in memory only.
    void setDidAcknowledge(bool value);
    bool needsAcknowledgement() const { return !didAcknowledge_; }

    // Sets the acknowledgement and writes it, every time it is called. The
    // defaults write the file through before this returns, so a crash right
    // after "Agree" cannot lose the consent.
    void acknowledge();

    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

signals:
    void didAcknowledgeChanged(bool didAcknowledge);

private:
    bool didAcknowledge_;
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace kr::ui
