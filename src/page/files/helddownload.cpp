#include "page/files/helddownload.h"

#include "browser/downloadrouter.h"
#include "core/downloadname.h"
#include "core/savefile.h"
#include "page/files/savedialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEngineDownloadRequest>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace kelvane {

using Download = QWebEngineDownloadRequest;

namespace {

std::vector<std::string> &leftFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

// As the process ends, the engine's threads have stopped: what they still held of a held
// download's folder can go. A folder holds the engine's files only, no folder of its own.
void removeLeftFolders()
{
    for (const std::string &folder : leftFolders()) {
        if (DIR *dir = ::opendir(folder.c_str())) {
            while (const dirent *entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((folder + '/' + name).c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(folder.c_str());
    }
}

// The engine makes and removes a download's file on a thread of its own, after it is told:
// a file it was still making keeps the folder from going at once.
void removeAtExit(const QString &folder)
{
    if (leftFolders().empty())
        std::atexit(removeLeftFolders);
    leftFolders().push_back(QFile::encodeName(folder).toStdString());
}

} // namespace

HeldDownload *HeldDownload::hold(Download *download)
{
    const QString name = downloadFileName(suggestedName(download));
    auto folder = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("kelvane-download-XXXXXX")));
    if (!folder->isValid()) {
        download->cancel();
        return nullptr;
    }
    download->setDownloadDirectory(folder->path());
    download->setDownloadFileName(name);
    download->accept();
    // At once: of a page's file, no more is written than what has come by now.
    download->pause();
    return new HeldDownload(download, std::move(folder), name);
}

HeldDownload::HeldDownload(Download *download, std::unique_ptr<QTemporaryDir> folder,
                           const QString &name)
    : QObject(download), m_folder(std::move(folder)), m_name(name)
{
    follow(download);
    DownloadRouter::followRestarts(
        this, [this] { return m_download.data(); }, [this](Download *now) { follow(now); });
}

HeldDownload::~HeldDownload()
{
    // Gone with its request, at the end of the program at the latest; the folder goes with
    // this.
    stopMoving();
    if (m_download && (m_state == State::Waiting || m_state == State::Saving))
        m_download->cancel();
    dropFolder();
}

void HeldDownload::dropFolder()
{
    if (!m_folder)
        return;
    const QString path = m_folder->path();
    m_folder.reset();
    if (QFileInfo::exists(path))
        removeAtExit(path);
}

void HeldDownload::follow(Download *download)
{
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
    m_download = download;
    connect(download, &Download::stateChanged, this, &HeldDownload::engineChanged);
    connect(download, &Download::receivedBytesChanged, this, &HeldDownload::engineChanged);
    connect(download, &Download::totalBytesChanged, this, &HeldDownload::engineChanged);
    // The engine starts a download that broke off again by itself, while it waits too.
    if (m_state == State::Waiting)
        download->pause();
    engineChanged();
}

void HeldDownload::engineChanged()
{
    if (!m_download)
        return;
    switch (m_download->state()) {
    case Download::DownloadCompleted:
        // While it waits, the whole file stays where it is.
        if (m_state == State::Saving)
            move();
        break;
    case Download::DownloadCancelled:
        if (m_state == State::Waiting || m_state == State::Saving) {
            dropFolder();
            setState(State::Refused);
            return;
        }
        break;
    case Download::DownloadInterrupted:
        // The engine keeps what it has for a resume that nothing here offers once it is
        // saved; while it waits, saving it resumes it.
        if (m_state == State::Saving)
            dropFolder();
        break;
    case Download::DownloadRequested:
    case Download::DownloadInProgress:
        break;
    }
    Q_EMIT changed();
}

void HeldDownload::save(const QString &target)
{
    if (m_state != State::Waiting || !m_download)
        return;
    m_target = target;
    setState(State::Saving);
    if (m_download->state() == Download::DownloadCompleted)
        move();
    else
        m_download->resume();
}

void HeldDownload::refuse()
{
    switch (m_state) {
    case State::Saved:
    case State::MoveFailed:
    case State::Refused:
        return;
    case State::Moving:
        // The copy gives up, unless it is done already.
        stopMoving();
        return;
    case State::Waiting:
    case State::Saving:
        break;
    }
    if (m_download) {
        disconnect(m_download, nullptr, this, nullptr);
        m_download->cancel();
    }
    dropFolder();
    setState(State::Refused);
}

void HeldDownload::move()
{
    setState(State::Moving);
    const QString from =
        QDir(m_download->downloadDirectory()).filePath(m_download->downloadFileName());
    auto move = std::make_shared<Move>();
    m_move = move;
    // A copy from one file system to another may take a while: not on the GUI thread.
    QThread *thread = QThread::create(
        [move, from, to = m_target] { move->error = moveFileReplacing(from, to, &move->stop); });
    connect(thread, &QThread::finished, this, [this, move] {
        if (m_move == move)
            moved(move->error);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_mover = thread;
    thread->start();
}

void HeldDownload::moved(int error)
{
    m_move.reset();
    dropFolder();
    if (error != 0) {
        m_failure = downloadInterruptForError(error);
        setState(State::MoveFailed);
    } else {
        setState(State::Saved);
    }
}

void HeldDownload::stopMoving()
{
    if (!m_move)
        return;
    const std::shared_ptr<Move> move = m_move;
    move->stop = true;
    if (m_mover)
        m_mover->wait();
    if (move->error != ECANCELED) {
        moved(move->error);
        return;
    }
    m_move.reset();
    dropFolder();
    setState(State::Refused);
}

void HeldDownload::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

} // namespace kelvane
