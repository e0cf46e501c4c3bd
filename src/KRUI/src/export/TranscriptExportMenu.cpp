/*
 * Runs a tool button whose drop-down menu is filled from an ExportMenuModel. The session and
 * document it is given go straight to that model, whose changed signal refreshes the button's
 * enabled state, while the menu items are made afresh each time the menu is about to show. Toggles
 * write back to the model, a format item starts a save with the current interaction, and the copy
 * item puts the model's plain text on the clipboard.
 */
#include "export/TranscriptExportMenu.h"

#include "KRCore/Messages.h"
#include "KRDocuments/TranscriptExportWriter.h"
#include "export/ExportDialogs.h"
#include "kit/Icons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace kr::ui {

TranscriptExportMenu::TranscriptExportMenu(ExportSettings* settings, QWidget* parent)
    : QToolButton(parent), model_(settings), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("export-menu"));
    setText(KestrelRoom::tr("Export"));
    setIcon(Icons::get(QStringLiteral("arrow.up.doc")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(KestrelRoom::tr("Save this session as Markdown, plain text, or PDF, or "
                               "copy its text"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    // Items are rebuilt on opening and not on changed: a rebuild in response to changed could
    // delete an action while its own toggled signal is still running.
    connect(menu_, &QMenu::aboutToShow, this, &TranscriptExportMenu::rebuildMenu);
    connect(&model_, &ExportMenuModel::changed, this, &TranscriptExportMenu::apply);
    // No changed signal has arrived yet, so the first enabled state is read from the model here.
    apply();
}

void TranscriptExportMenu::setSession(const Session& session) {
    model_.setSession(session);
}

void TranscriptExportMenu::setDocument(TranscriptExport::Document document,
                                       bool canExportTranslation) {
    model_.setDocument(std::move(document), canExportTranslation);
}

void TranscriptExportMenu::setInteraction(ExportInteraction interaction) {
    interaction_ = std::move(interaction);
}

// With no interaction set, the dialogs are made anew for each save, so they sit over whatever
// top-level window holds the button at that time.
ExportInteraction TranscriptExportMenu::interaction() {
    return interaction_ ? *interaction_ : ExportDialogs::over(window());
}

void TranscriptExportMenu::apply() {
    setEnabled(model_.layout().enabled);
}

void TranscriptExportMenu::rebuildMenu() {
    // Clearing deletes the actions the menu owns, and their connections go with them, so reopening
    // does not stack up handlers.
    menu_->clear();
    const ExportMenuRules::Layout layout = model_.layout();
    // Adds one checkable item bound to a model setter. The title arrives untranslated, because
    // QT_TRANSLATE_NOOP just marks the literal for extraction, and goes through message() here.
    const auto toggle = [this](const QString& name, const QString& title, bool checked,
                               bool enabled, void (ExportMenuModel::*set)(bool)) {
        QAction* action = menu_->addAction(message(title));
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setEnabled(enabled);
        // Connected after setChecked(), so giving the item its initial state does not call the
        // setter.
        connect(action, &QAction::toggled, this, [this, set](bool on) { (model_.*set)(on); });
    };
    const auto& toggles = model_.toggles();
    if (layout.showsBriefingToggles) {
        toggle(QStringLiteral("include-briefing"),
               QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Include Briefing")),
               toggles.includeBriefing, layout.briefingToggleEnabled,
               &ExportMenuModel::setIncludeBriefing);
        toggle(QStringLiteral("include-transcript"),
               QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Include Transcript")),
               toggles.includeTranscript, layout.transcriptToggleEnabled,
               &ExportMenuModel::setIncludeTranscript);
    }
    if (layout.showsTranslationToggle)
        toggle(QStringLiteral("include-translation"),
               QStringLiteral(QT_TRANSLATE_NOOP("KestrelRoom", "Include Translation")),
               toggles.includeTranslation, true, &ExportMenuModel::setIncludeTranslation);
    if (layout.showsDivider)
        menu_->addSeparator();
    for (TranscriptExport::Format format : TranscriptExport::allFormats()) {
        QAction* action = menu_->addAction(TranscriptExport::menuTitle(format));
        action->setObjectName(QStringLiteral("export-") + TranscriptExport::rawValue(format));
        // The format is captured by value, since the loop variable is gone by the time the item is
        // clicked.
        connect(action, &QAction::triggered, this, [this, format] {
            // Runs on its own; a PDF export outlives the menu if it must.
            auto task = model_.save(format, interaction());
            Q_UNUSED(task);
        });
    }
    menu_->addSeparator();
    QAction* copy =
        menu_->addAction(Icons::get(QStringLiteral("doc.on.doc")), KestrelRoom::tr("Copy Text"));
    copy->setObjectName(QStringLiteral("copy-text"));
    // The text is read at the click, not when the menu was built.
    connect(copy, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(model_.plainText()); });
}

} // namespace kr::ui
