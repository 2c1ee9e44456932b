#include "page/files/downloadswindow.h"

#include "browser/browser.h"
#include "browser/downloadrouter.h"
#include "core/downloadname.h"
#include "ui/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include <algorithm>

namespace kelvane {

using Download = QWebEngineDownloadRequest;

namespace {

// Why a download failed, in words, from the engine's interrupt reason (its values
// include some that QWebEngineDownloadRequest does not name).
QString downloadFailureText(int reason)
{
    switch (reason) {
    case Download::FileFailed:
        return QStringLiteral("не удалось записать файл");
    case Download::FileAccessDenied:
        return QStringLiteral("нет прав на запись в эту папку");
    case Download::FileNoSpace:
        return QStringLiteral("на диске нет места");
    case Download::FileNameTooLong:
        return QStringLiteral("слишком длинное имя файла");
    case Download::FileTooLarge:
        return QStringLiteral("файл слишком велик для этого диска");
    case Download::FileVirusInfected:
        return QStringLiteral("в файле найден вирус");
    case Download::FileTransientError:
        return QStringLiteral("временная ошибка записи, попробуйте ещё раз");
    case Download::FileBlocked:
        return QStringLiteral("загрузка файла запрещена");
    case Download::FileSecurityCheckFailed:
        return QStringLiteral("файл не прошёл проверку безопасности");
    case Download::FileTooShort:
        return QStringLiteral("файл короче, чем ожидалось");
    case Download::FileHashMismatch:
        return QStringLiteral("файл пришёл искажённым");
    case Download::NetworkFailed:
        return QStringLiteral("сбой сети");
    case Download::NetworkTimeout:
        return QStringLiteral("сеть не отвечает");
    case Download::NetworkDisconnected:
        return QStringLiteral("нет связи с сетью");
    case Download::NetworkServerDown:
        return QStringLiteral("сервер недоступен");
    case Download::NetworkInvalidRequest:
        return QStringLiteral("недопустимый запрос");
    case Download::ServerFailed:
        return QStringLiteral("ошибка сервера");
    case 31: // the server cannot resume the file from where it broke off
        return QStringLiteral("сервер не может продолжить загрузку с места обрыва");
    case Download::ServerBadContent:
        return QStringLiteral("на сервере нет такого файла");
    case Download::ServerUnauthorized:
        return QStringLiteral("сервер требует входа");
    case Download::ServerCertProblem:
        return QStringLiteral("ошибка сертификата сервера");
    case Download::ServerForbidden:
        return QStringLiteral("сервер отказал в доступе");
    case Download::ServerUnreachable:
        return QStringLiteral("сервер не найден");
    case 38: // the body ended before its length
        return QStringLiteral("сервер передал файл не полностью");
    case 39: // a redirect to another site
        return QStringLiteral("сервер перенаправил загрузку на другой сайт");
    case Download::UserCanceled:
        return QStringLiteral("отменено");
    case 41: // the program ended
        return QStringLiteral("программа закрыта");
    case 50:
        return QStringLiteral("сбой программы");
    default:
        return QStringLiteral("неизвестная ошибка");
    }
}

// The names the engine may write a file under until it is whole: "<target>.download",
// or, beside leftovers of that name, the first free "<target> (N).download" (it tries up
// to 100); it may move to another of them each time it restarts the download.
QStringList partialFileNames(const QString &target)
{
    QStringList names { target + QStringLiteral(".download") };
    for (int n = 1; n <= 100; ++n)
        names << target + QStringLiteral(" (%1).download").arg(n);
    return names;
}

QStringList existing(const QStringList &names)
{
    QStringList found;
    for (const QString &name : names) {
        if (QFileInfo::exists(name))
            found << name;
    }
    return found;
}

} // namespace

class DownloadRow : public QWidget
{
public:
    DownloadRow(Download *download, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("DownloadRow"));
        m_target = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
        // What is there already was left by someone else, and stays.
        m_leftovers = existing(partialFileNames(m_target));

        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(6, 4, 6, 4);
        m_name = new QLabel(this);
        m_name->setObjectName(QStringLiteral("DownloadName"));
        m_name->setTextFormat(Qt::PlainText);
        // A long name is shortened in the middle; the whole path is its tip.
        const QString name = QFileInfo(m_target).fileName();
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, 320));
        m_name->setToolTip(QDir::toNativeSeparators(m_target));
        grid->addWidget(m_name, 0, 0);
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setObjectName(QStringLiteral("DownloadCancel"));
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_download)
                m_download->cancel();
        });
        grid->addWidget(m_cancel, 0, 1, 2, 1);
        m_progress = new QProgressBar(this);
        m_progress->setObjectName(QStringLiteral("DownloadProgress"));
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(10);
        grid->addWidget(m_progress, 1, 0);
        m_state = new QLabel(this);
        m_state->setObjectName(QStringLiteral("DownloadState"));
        m_state->setTextFormat(Qt::PlainText);
        grid->addWidget(m_state, 2, 0, 1, 2);
        grid->setColumnStretch(0, 1);

        follow(download);
        if (Browser *browser = Browser::instance())
            connect(browser->downloadRouter(), &DownloadRouter::restarted, this,
                    [this](Download *previous, Download *now) {
                        if (previous == m_download)
                            follow(now);
                    });
    }

    // At the end of the program: a download still running stops, and what it wrote goes.
    void endWithProgram()
    {
        if (!m_download)
            return;
        Download *download = m_download;
        disconnect(download, nullptr, this, nullptr);
        m_download = nullptr;
        if (download->state() == Download::DownloadInProgress) {
            download->cancel();
            removePartial();
        }
    }

private:
    void follow(Download *download)
    {
        if (m_download)
            disconnect(m_download, nullptr, this, nullptr);
        m_download = download;
        connect(download, &Download::receivedBytesChanged, this, &DownloadRow::update);
        connect(download, &Download::totalBytesChanged, this, &DownloadRow::update);
        connect(download, &Download::stateChanged, this, &DownloadRow::update);
        update();
    }

    void update()
    {
        if (!m_download)
            return;
        const qint64 received = m_download->receivedBytes();
        const qint64 total = m_download->totalBytes();
        switch (m_download->state()) {
        case Download::DownloadRequested:
        case Download::DownloadInProgress:
            if (total > 0) {
                m_progress->setRange(0, 1000);
                m_progress->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
                m_state->setText(QStringLiteral("Загружается: %1 из %2")
                                     .arg(downloadSizeText(received), downloadSizeText(total)));
            } else {
                // Of unknown length: the bar only shows that it runs.
                m_progress->setRange(0, 0);
                m_state->setText(QStringLiteral("Загружается: ") + downloadSizeText(received));
            }
            return;
        case Download::DownloadCompleted:
            m_progress->setRange(0, 1000);
            m_progress->setValue(1000);
            m_state->setText(QStringLiteral("Готово: ") + downloadSizeText(received));
            break;
        case Download::DownloadCancelled:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            m_state->setText(QStringLiteral("Отменено"));
            removePartial();
            break;
        case Download::DownloadInterrupted:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            m_state->setText(QStringLiteral("Ошибка: ")
                             + downloadFailureText(int(m_download->interruptReason())));
            // The engine keeps what it has for a resume that nothing here offers.
            removePartial();
            break;
        }
        m_cancel->hide();
        disconnect(m_download, nullptr, this, nullptr);
    }

    void removePartial()
    {
        for (const QString &name : existing(partialFileNames(m_target))) {
            if (!m_leftovers.contains(name))
                QFile::remove(name);
        }
    }

    QPointer<Download> m_download;
    QString m_target;
    QStringList m_leftovers;
    QLabel *m_name = nullptr;
    QLabel *m_state = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};

DownloadsWindow::DownloadsWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("DownloadsWindow"));
    setWindowTitle(QStringLiteral("Загрузки"));
    setFont(designFont());
    // It shows when a download starts, and must not take the keyboard from the page.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    resize(440, 220);
}

DownloadsWindow::~DownloadsWindow()
{
    for (DownloadRow *row : std::as_const(m_list))
        row->endWithProgram();
}

void DownloadsWindow::add(QWebEngineDownloadRequest *download)
{
    auto *row = new DownloadRow(download, m_rows->parentWidget());
    m_rows->insertWidget(m_rows->count() - 1, row);
    m_list.append(row);
    show();
    raise();
}

} // namespace kelvane
