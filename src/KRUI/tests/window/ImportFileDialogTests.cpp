// The file dialog of "Import…" offscreen, over a folder of recordings whose
// names hold what file names may: spaces, quotes, non-Latin letters, a
// newline.
#include "KRTestSupport.h"
#include "capture/AudioImport.h"
#include "window/ImportFileDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kr;
using namespace kr::ui;

namespace {

// Finds the button by its role, not its label, so the test can check the label separately. The
// result is null when the dialog has no button box, no accept button, or one that is not a
// QPushButton.
QPushButton* acceptButton(QFileDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box)
        return nullptr;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// Clicks the row of the file in the dialog's list, as a person picks it.
bool clickRow(QFileDialog& dialog, const QString& path) {
    // "listView" is the object name Qt gives the list inside its own file dialog. A native dialog
    // has no such child.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!list || !files)
        return false;
    const QModelIndex source = files->index(path);
    if (!source.isValid())
        return false;
    // The view accepts only indexes of its own model, so when a proxy sits on top of the file
    // model the index must be mapped first.
    QModelIndex index = source;
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(list->model()))
        index = proxy->mapFromSource(source);
    list->scrollTo(index);
    const QRect rect = list->visualRect(index);
    // A row that is filtered out or not yet laid out has an empty rectangle. Returning false
    // before any click lets the caller simply try again.
    if (rect.isEmpty())
        return false;
    // Item views take mouse input on their viewport, and visualRect is in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

} // namespace

TEST(ImportFileDialog, AnyFileNameCanBeChosenWithTheTranscribeButton) {
    QTemporaryDir dir;
    const QStringList names = {
        QStringLiteral("plain.wav"),
        QStringLiteral("two words.wav"),
        QStringLiteral("\u201Cquoted\u201D \"name\".wav"),
        QStringLiteral("\u4F1A\u8BAE.wav"),
        QStringLiteral("first line\nsecond line.wav"),
        QStringLiteral(" leading space.wav"),
        QStringLiteral("\nstarts with a newline.wav"),
        QStringLiteral("two\n\nnewlines.wav"),
        QStringLiteral("carriage\r\nreturn.wav"),
        QStringLiteral("a\ttab.wav"),
        QStringLiteral("ends with a newline\n.wav"),
    };
    // All files exist before the first dialog opens, so every round picks its name from among the
    // same neighbours.
    for (const QString& name : names)
        ASSERT_TRUE(test::writeAll(dir.filePath(name), "RIFF")) << name.toStdString();

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        // A new dialog for each name keeps one round's selection out of the next.
        ImportFileDialog dialog(AudioImport::pickerRequest());
        dialog.setDirectory(dir.path());
        dialog.resize(700, 500);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QPushButton* transcribe = acceptButton(dialog);
        ASSERT_NE(transcribe, nullptr);
        EXPECT_EQ(transcribe->text(), AudioImport::pickerRequest().confirmLabel);
        // The row may not be there at first, so the click is retried. clickRow clicks only in the
        // call that returns true.
        ASSERT_TRUE(test::processEventsUntil([&] { return clickRow(dialog, path); }));
        ASSERT_TRUE(test::processEventsUntil([&] { return transcribe->isEnabled(); }, 3000))
            << "the Transcribe button stays disabled";
        // Still enabled once the dialog has done all it does with the choice
        // (completion, the folder's listing).
        test::processEventsFor(300);
        ASSERT_TRUE(transcribe->isEnabled());
        QTest::mouseClick(transcribe, Qt::LeftButton);
        ASSERT_TRUE(test::processEventsUntil([&] { return !dialog.isVisible(); }, 3000));
        // The full path must come back unchanged: "two\n\nnewlines.wav" has to keep both newlines,
        // and " leading space.wav" its space.
        EXPECT_EQ(dialog.chosenFile(), std::optional<QString>(path));
    }
}

TEST(ImportFileDialog, ACancelChoosesNothing) {
    ImportFileDialog dialog(AudioImport::pickerRequest());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The dialog was opened with show(), not exec(), so reject() runs directly with no nested
    // event loop to leave.
    dialog.reject();
    EXPECT_EQ(dialog.chosenFile(), std::nullopt);
}
