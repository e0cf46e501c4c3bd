/*
 * Turns what is typed into a line edit into the query of a TranscriptSearchModel and shows which
 * match is active. A draft reaches setQuery() through the settle_ timer, or directly on Return;
 * the model's queryChanged then runs followQuery(), which brings the field in line and refreshes
 * the controls. The step buttons only change the model's step. The matches arrive separately: the
 * owner hands them in through setResults(), and the counter shows whatever was handed in last. The
 * model is held by a QPointer and checked before each use, as it may be destroyed before the bar.
 */
#include "text/TranscriptSearchBar.h"

#include "KRCore/Messages.h"
#include "text/TranscriptSearchModel.h"
#include "text/ParagraphMarkers.h"
#include "text/TextKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QToolButton>

namespace kr::ui {

namespace {

QFont scaled(const QFont& base, qreal factor) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * factor);
    return f;
}

QToolButton* symbolButton(const QString& symbol, const QString& help, const QString& fallback) {
    auto* b = new QToolButton;
    b->setAutoRaise(true);
    // Without keyboard focus of its own, a click on the button leaves the caret in the search
    // field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(message(help));
    b->setAccessibleName(message(help));
    const QIcon icon = textkit::icon(symbol, textkit::secondaryLabel(QApplication::palette()));
    if (icon.isNull())
        b->setText(fallback);
    else
        b->setIcon(icon);
    b->setIconSize(QSize(12, 12));
    return b;
}

} // namespace

TranscriptSearchBar::TranscriptSearchBar(TranscriptSearchModel* search, QWidget* parent)
    : QWidget(parent), search_(search), icon_(new QLabel), field_(new QLineEdit),
      clear_(symbolButton(QStringLiteral("xmark.circle.fill"),
                          QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Clear search")),
                          QStringLiteral("×"))),
      counter_(new QLabel),
      previous_(symbolButton(QStringLiteral("chevron.up"),
                             QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Previous match")),
                             QStringLiteral("▲"))),
      next_(symbolButton(QStringLiteral("chevron.down"),
                         QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Next match")),
                         QStringLiteral("▼"))) {
    // The callout size of the field, the caption size of the icon and counter.
    const QFont base = font();
    // A 13-point base becomes 12 points; the icon and the counter do not follow this factor.
    setFont(scaled(base, 12.0 / 13.0));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);

    const QIcon glass =
        textkit::icon(QStringLiteral("magnifyingglass"), textkit::secondaryLabel(palette()));
    if (!glass.isNull())
        icon_->setPixmap(glass.pixmap(QSize(11, 11)));
    icon_->setVisible(!glass.isNull());
    row->addWidget(icon_);

    field_->setPlaceholderText(KestrelRoom::tr("Search"));
    field_->setFrame(false);
    field_->setFixedWidth(140);
    field_->setClearButtonEnabled(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Only the Base role is made transparent, so the capsule drawn in paintEvent() shows through
    // behind the text.
    QPalette transparent = field_->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(transparent);
    // The filter sees the field's Escape key and focus changes before the field does, which saves
    // a QLineEdit subclass.
    field_->installEventFilter(this);
    row->addWidget(field_);

    row->addWidget(clear_);
    counter_->setFont(ParagraphMarkers::labelFont());
    row->addWidget(counter_);
    row->addWidget(previous_);
    row->addWidget(next_);

    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    // The text is read when the timer fires, not when it was started, so the newest draft is what
    // becomes the query.
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (search_)
            search_->setQuery(field_->text());
    });
    connect(field_, &QLineEdit::textChanged, this, &TranscriptSearchBar::draftChanged);
    connect(field_, &QLineEdit::returnPressed, this, &TranscriptSearchBar::commitDraft);
    // Only the query is cleared here; the field is emptied by followQuery() when the model reports
    // the change.
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (search_)
            search_->setQuery(QString());
    });
    // The step may fall below zero: from 0 it becomes -1, which the model wraps round to the last
    // match.
    connect(previous_, &QToolButton::clicked, this, [this] {
        if (search_)
            search_->setStep(search_->step() - 1);
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        if (search_)
            search_->setStep(search_->step() + 1);
    });
    if (search_)
        connect(search_, &TranscriptSearchModel::queryChanged, this,
                &TranscriptSearchBar::followQuery);
    // Takes over a query the model already holds and sets the first visibility of the controls.
    followQuery();
}

void TranscriptSearchBar::setResults(const TranscriptSearchResults& results) {
    results_ = results;
    refresh();
}

void TranscriptSearchBar::setOnFind(std::function<void()> onFind) {
    onFind_ = std::move(onFind);
    // The shortcut is made once, when there is first an action for it. It calls whatever onFind_
    // holds at that moment, so a later action needs no new connection, and an empty one merely
    // disables it.
    if (onFind_ && !find_) {
        find_ = new QShortcut(QKeySequence::Find, this);
        find_->setContext(Qt::WindowShortcut);
        connect(find_, &QShortcut::activated, this, [this] {
            if (onFind_)
                onFind_();
        });
    }
    if (find_)
        find_->setEnabled(bool(onFind_));
}

bool TranscriptSearchBar::isFocused() const {
    return field_->hasFocus();
}

void TranscriptSearchBar::setFocused(bool focused) {
    if (focused)
        field_->setFocus(Qt::ShortcutFocusReason);
    else if (field_->hasFocus())
        field_->clearFocus();
}

QString TranscriptSearchBar::draft() const {
    return field_->text();
}

QString TranscriptSearchBar::counterText(const TranscriptSearchResults& results) {
    const auto ordinal = results.activeOrdinal();
    if (!ordinal)
        return KestrelRoom::tr("No matches");
    return KestrelRoom::tr("%1 of %2")
        .arg(QString::number(*ordinal), QString::number(results.total()));
}

// Every change of the draft starts the wait anew; only a draft left alone for
// the settling time becomes the query, and an empty one clears it at once.
void TranscriptSearchBar::draftChanged() {
    settle_.stop();
    // Typing back to the query in force ends here with the wait already stopped: with "cat" in
    // force, "cats" and a quick backspace start no search.
    if (!search_ || field_->text() == search_->query())
        return;
    if (field_->text().isEmpty()) {
        search_->setQuery(QString());
        return;
    }
    settle_.start();
}

void TranscriptSearchBar::commitDraft() {
    settle_.stop();
    if (!search_)
        return;
    // The query goes first because a different one sets the step back to 0, which would undo a
    // step taken before it. An unchanged query leaves the step alone, so repeated Return walks on
    // through the matches.
    search_->setQuery(field_->text());
    search_->setStep(search_->step() + 1);
}

void TranscriptSearchBar::followQuery() {
    // When the query came from the field itself the two are equal and the text is left alone;
    // setText() would move the caret to the end.
    if (search_ && field_->text() != search_->query()) {
        // With the signal blocked draftChanged() does not run for this text, so a wait still under
        // way has to be stopped here.
        const QSignalBlocker quiet(field_);
        field_->setText(search_->query());
        settle_.stop();
    }
    refresh();
}

void TranscriptSearchBar::refresh() {
    // A query of nothing but white space counts as no search, though the field keeps its text.
    const bool searching = search_ && !search_->isEmpty();
    clear_->setVisible(searching);
    counter_->setVisible(searching);
    previous_->setVisible(searching);
    next_->setVisible(searching);
    if (!searching)
        return;
    const bool none = results_.total() == 0;
    counter_->setText(counterText(results_));
    QPalette p = counter_->palette();
    p.setColor(QPalette::WindowText,
               none ? textkit::captureRed() : textkit::secondaryLabel(palette()));
    counter_->setPalette(p);
    previous_->setEnabled(!none);
    next_->setEnabled(!none);
}

bool TranscriptSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // A draft still waiting must not become the query after Escape has cleared it.
            settle_.stop();
            if (search_)
                search_->setQuery(QString());
            setFocused(false);
            // The key is consumed here, so that Escape does not also act on the field or a
            // surrounding dialog.
            return true;
        }
        // Focus changes are only reported; the event goes on to the field as usual.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            emit focusedChanged(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

void TranscriptSearchBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // The fill is the text colour at 6% opacity (0.5 × 0.12), so it suits light and dark palettes.
    fill.setAlphaF(0.5f * 0.12f);
    QPainterPath capsule;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends semicircles: a bar 24 high gives a rectangle of 23
    // and a radius of 11.5.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, fill);
}

} // namespace kr::ui
