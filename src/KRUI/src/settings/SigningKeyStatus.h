#pragma once

#include "KRMarks/MarkKeys.h"

#include <QObject>
#include <QString>
#include <optional>

namespace kr::ui {

// Whether exported PDFs will carry the signed AI statement, and if not, why:
// the mark keys read and checked once, at start-up, on a worker (the key files
// are on disk), so the File Export page can say it before any export. GUI
// thread.
class SigningKeyStatus : public QObject {
    Q_OBJECT

public:
    explicit SigningKeyStatus(QObject* parent = nullptr);

    // Reads and checks the keys on a worker; `changed` follows on this thread.
    void check();
    // Nothing until the first check has ended.
    const std::optional<MarkKeys::PdfKeyStatus>& status() const { return status_; }
    // The settings line of the current status.
    QString line() const;

    // One line for a status, in the interface language: that signed statements
    // are added, or why not (with how to mend a key file others can read).
    static QString line(const MarkKeys::PdfKeyStatus& status);
    static QString checkingLine();

signals:
    void changed();

private:
    std::optional<MarkKeys::PdfKeyStatus> status_;
    int generation_ = 0;
};

} // namespace kr::ui
