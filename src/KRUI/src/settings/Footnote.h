#pragma once

#include <QLabel>

namespace kr::ui {

// The explanation under a setting: smaller than the body text, in the
// secondary text colour of the palette it is shown under, wrapping onto as many
// lines as it needs.
class Footnote : public QLabel {
    Q_OBJECT

public:
    explicit Footnote(const QString& text = {}, QWidget* parent = nullptr);

    // The footnote size for a body font.
    static QFont footnoteFont(const QFont& body);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    bool restyling_ = false;
};

} // namespace kr::ui
