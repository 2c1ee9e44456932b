/*
 * Builds file dialogs out of Qt's own widgets and ties their completion lists to them: an event
 * filter on the dialog sees it hide and then hides the popup of each completer found below it.
 */
#include "ui/filedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>

namespace kelvane {
namespace {

class CompletionCloser : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Completers are looked up at each hide, so one created after the filter was installed is
        // covered too.
        if (event->type() == QEvent::Hide) {
            const auto completers = watched->findChildren<QCompleter *>();
            for (QCompleter *completer : completers) {
                if (QAbstractItemView *list = completer->popup())
                    list->hide();
            }
        }
        // False lets the dialog go on to handle its own hide event.
        return false;
    }
};

} // namespace

void closeCompletionsWith(QDialog *dialog)
{
    // The dialog is the filter's parent and deletes it.
    dialog->installEventFilter(new CompletionCloser(dialog));
}

QFileDialog *makeFileDialog(QWidget *parent, const QString &title, const char *objectName,
                            QFileDialog::AcceptMode mode, const QStringList &nameFilters)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(mode);
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilters(nameFilters);
    closeCompletionsWith(dialog);
    return dialog;
}

} // namespace kelvane
