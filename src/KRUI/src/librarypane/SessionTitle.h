#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace kr::ui {

// The field in which a session is renamed in place, laid over its row's title.
// The owner keeps the draft, the rename mode and the focus flag: the field
// reports edits (draftEdited), the focus it gains and loses (focusedChanged),
// Return (commit), Escape (cancel), and calls commit once more when it goes
// away, so the owner's commit must do nothing once rename mode has ended.
//
// While it is on screen, a press of any mouse button elsewhere in its window
// takes the focus from it (and is then handled as usual, so a click on another
// row still selects that row). Switching to another application or opening the
// field's own context menu keeps the editing going.
class SessionTitle : public QWidget {
    Q_OBJECT

public:
    // The rounded background reaches this far beyond the field.
    static constexpr int horizontalInset = 6;
    static constexpr int verticalInset = 3;
    static constexpr int cornerRadius = 6;
    static constexpr int ringWidth = 3;

    struct Actions {
        std::function<void()> commit;
        std::function<void()> cancel;
    };

    SessionTitle(const QString& draft, Actions actions, QWidget* parent = nullptr);
    ~SessionTitle() override;

    QLineEdit* field() const { return field_; }
    QString draft() const;
    bool isFocused() const { return focused_; }
    // Whether the click watch is installed (only while on screen in the
    // active window).
    bool watchesClicks() const { return watching_; }

    // The headline font of a session title.
    static QFont headlineFont(const QFont& base);

signals:
    void draftEdited(const QString& draft);
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocused(bool focused);
    void startWatching();
    void stopWatching();
    bool isInside(QObject* object) const;

    QLineEdit* field_;
    Actions actions_;
    bool focused_ = false;
    bool watching_ = false;
    QPointer<QWidget> watchedWindow_;
};

} // namespace kr::ui
