#pragma once

// The program's file dialogs (Qt's own, drawn as widgets) as a user answers them, for a
// ModalAnswerer.

#include "support/modals.h"
#include "support/widgets.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <utility>

namespace kelvane::test {

// The dialog's name box; none when the modal is no file dialog.
inline QLineEdit *fileNameEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Types text over what the name box holds, key by key, as the user does: the dialog
// follows typing into its name box when that has the focus, not a text set in it.
inline void typeFileName(QLineEdit *edit, const QString &text)
{
    edit->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(edit->window()));
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    typeKeys(edit, text);
}

// A save dialog as the user saw it.
struct OfferedSave
{
    QString title;
    QString folder;
    QString name;
    QWidget *parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

// Nothing for a modal that is no file dialog.
inline OfferedSave offeredBy(QWidget *modal)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!dialog)
        return OfferedSave();
    QLineEdit *edit = fileNameEdit(dialog);
    return { dialog->windowTitle(), dialog->directory().absolutePath(),
             edit ? edit->text() : QStringLiteral("(no name box)"), dialog->parentWidget(),
             dialog->windowModality() };
}

namespace filedialogs {

// How a save dialog is answered; what is empty stays as the dialog offered it.
struct Save
{
    QString folder;
    QString filter;
    QString name;
    bool typed = true; // the name typed key by key, else set in the box at once
};

// Answers a save dialog: tells seen (if given) what it offered, goes to the folder, chooses
// the filter, puts the name in and presses Enter in the name box. A modal that is no file
// dialog fails the test, and is closed so that nothing waits on it.
inline ModalAnswerer::Answer save(Save how, std::function<void(const OfferedSave &)> seen)
{
    return [how = std::move(how), seen = std::move(seen)](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QLineEdit *edit = dialog ? fileNameEdit(dialog) : nullptr;
        if (!edit) {
            ModalAnswerer::close()(modal);
            QFAIL(qPrintable(QStringLiteral("a save dialog was expected, not ")
                             + QString::fromLatin1(modal->metaObject()->className())));
        }
        if (seen)
            seen(offeredBy(dialog));
        if (!how.folder.isEmpty())
            dialog->setDirectory(how.folder);
        if (!how.filter.isEmpty())
            dialog->selectNameFilter(how.filter);
        if (!how.name.isEmpty() && how.typed)
            typeFileName(edit, how.name);
        else if (!how.name.isEmpty())
            edit->setText(how.name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

} // namespace filedialogs

// Saves as name, typed key by key (the name offered when empty), where the dialog offers;
// seen gets what each such dialog offered.
inline ModalAnswerer::Answer saveAs(QList<OfferedSave> *seen, const QString &name = QString())
{
    return filedialogs::save({ QString(), QString(), name, true },
                             [seen](const OfferedSave &offered) { seen->append(offered); });
}

// The same, seen holding what the last such dialog offered.
inline ModalAnswerer::Answer saveAs(OfferedSave *seen, const QString &name = QString())
{
    return filedialogs::save({ QString(), QString(), name, true },
                             [seen](const OfferedSave &offered) { *seen = offered; });
}

// Saves as name in folder, with the filter (if any) chosen, the name set in the box at once.
inline ModalAnswerer::Answer saveIn(const QString &folder, const QString &name,
                                    const QString &filter = QString())
{
    return filedialogs::save({ folder, filter, name, false }, nullptr);
}

// Keeps what the save dialog offered in seen, and cancels it.
inline ModalAnswerer::Answer cancelSave(QList<OfferedSave> *seen)
{
    return [seen](QWidget *modal) {
        seen->append(offeredBy(modal));
        ModalAnswerer::close()(modal);
    };
}

} // namespace kelvane::test
