#include "ui/filedialog.h"

#include "ui/messages.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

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

void keepFileDialogStateOwn()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + applicationTitle();
    // The dialog's "QtProject" settings then land in that folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    // Which folders the user opened is theirs alone to read. A parent that is missing is
    // made as Qt would make it; a failure here only leaves the dialog unable to keep.
    QDir().mkpath(QFileInfo(folder).path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
}

QFileDialog *makeFileDialog(QWidget *parent, const QString &title, const char *objectName,
                            QFileDialog::AcceptMode mode, const QStringList &nameFilters)
{
    keepFileDialogStateOwn();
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
