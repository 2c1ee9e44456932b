#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QTemporaryDir;
class QThread;
class QWebEngineDownloadRequest;

namespace kelvane {

// A download the page started without its user, held until the user answers. The engine
// drops a download that is neither accepted nor cancelled before its request returns, and
// fixes where it goes once accepted: so it is accepted into a folder of its own among the
// temporary files, under the name the page suggested made safe, and paused there at
// once. Saved, it goes on, and once whole is moved where the user said; refused, it is
// cancelled and the folder goes with all it held, as it does when the program ends.
class HeldDownload : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Waiting, // for the user's answer
        Saving, // the engine goes on with it; download() says how it stands
        Moving, // whole, on its way to the user's file
        Saved,
        MoveFailed, // failure() says why
        Refused,
    };

    // Holds the download; a child of it. None when no folder can be made for it, and the
    // download is then cancelled.
    static HeldDownload *hold(QWebEngineDownloadRequest *download);
    ~HeldDownload() override;

    // The name it is kept under, and the save dialog offers.
    QString offeredName() const { return m_name; }
    // Where the user said it goes; empty while it waits.
    QString target() const { return m_target; }
    State state() const { return m_state; }
    // The engine's request now: the engine announces a restart as a request of its own.
    QWebEngineDownloadRequest *download() const { return m_download; }
    // Why the move failed: an interrupt reason (core/downloadname.h).
    int failure() const { return m_failure; }

    // The user saves it as target.
    void save(const QString &target);
    // The user refuses it, or it ends with the program: cancelled, nothing left of it.
    void refuse();

Q_SIGNALS:
    // Its state, or how far the engine has come with it, changed.
    void changed();

private:
    HeldDownload(QWebEngineDownloadRequest *download, std::unique_ptr<QTemporaryDir> folder,
                 const QString &name);
    void follow(QWebEngineDownloadRequest *download);
    void engineChanged();
    void move();
    void moved(int error);
    void setState(State state);
    void stopMoving();
    // Removes the folder and what it holds, now, or as the process ends where the engine
    // still holds a file in it.
    void dropFolder();

    // What the thread that moves the file shares with this.
    struct Move
    {
        std::atomic<bool> stop { false };
        int error = -1;
    };

    QPointer<QWebEngineDownloadRequest> m_download;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_name;
    QString m_target;
    State m_state = State::Waiting;
    int m_failure = 0;
    QPointer<QThread> m_mover;
    std::shared_ptr<Move> m_move;
};

} // namespace kelvane
