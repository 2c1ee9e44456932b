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

// The failure texts go by the engine's numbers, which core keeps without the engine.
constexpr bool same(Download::DownloadInterruptReason engine, DownloadInterrupt::Reason core)
{
    return int(engine) == int(core);
}
static_assert(same(Download::NoReason, DownloadInterrupt::NoReason));
static_assert(same(Download::FileFailed, DownloadInterrupt::FileFailed));
static_assert(same(Download::FileAccessDenied, DownloadInterrupt::FileAccessDenied));
static_assert(same(Download::FileNoSpace, DownloadInterrupt::FileNoSpace));
static_assert(same(Download::FileNameTooLong, DownloadInterrupt::FileNameTooLong));
static_assert(same(Download::FileTooLarge, DownloadInterrupt::FileTooLarge));
static_assert(same(Download::FileVirusInfected, DownloadInterrupt::FileVirusInfected));
static_assert(same(Download::FileTransientError, DownloadInterrupt::FileTransientError));
static_assert(same(Download::FileBlocked, DownloadInterrupt::FileBlocked));
static_assert(same(Download::FileSecurityCheckFailed, DownloadInterrupt::FileSecurityCheckFailed));
static_assert(same(Download::FileTooShort, DownloadInterrupt::FileTooShort));
static_assert(same(Download::FileHashMismatch, DownloadInterrupt::FileHashMismatch));
static_assert(same(Download::NetworkFailed, DownloadInterrupt::NetworkFailed));
static_assert(same(Download::NetworkTimeout, DownloadInterrupt::NetworkTimeout));
static_assert(same(Download::NetworkDisconnected, DownloadInterrupt::NetworkDisconnected));
static_assert(same(Download::NetworkServerDown, DownloadInterrupt::NetworkServerDown));
static_assert(same(Download::NetworkInvalidRequest, DownloadInterrupt::NetworkInvalidRequest));
static_assert(same(Download::ServerFailed, DownloadInterrupt::ServerFailed));
static_assert(same(Download::ServerBadContent, DownloadInterrupt::ServerBadContent));
static_assert(same(Download::ServerUnauthorized, DownloadInterrupt::ServerUnauthorized));
static_assert(same(Download::ServerCertProblem, DownloadInterrupt::ServerCertProblem));
static_assert(same(Download::ServerForbidden, DownloadInterrupt::ServerForbidden));
static_assert(same(Download::ServerUnreachable, DownloadInterrupt::ServerUnreachable));
static_assert(same(Download::UserCanceled, DownloadInterrupt::UserCanceled));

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
        m_leftovers = existing(partialDownloadNames(m_target));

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
        for (const QString &name : existing(partialDownloadNames(m_target))) {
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
