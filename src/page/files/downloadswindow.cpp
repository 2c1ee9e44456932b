/*
 * Shows downloads as rows in one tool window and clears away the partial files of those that fail.
 * A row follows either an engine download or a held one; their signals lead to update() or
 * updateHeld(), and both draw through show(), whose answer tells whether the row is still live. A
 * row that has ended hides its button and drops its connections, but stays in the list. The
 * window's destructor ends what still runs, while the rows exist.
 */
#include "page/files/downloadswindow.h"

#include "browser/downloadrouter.h"
#include "core/downloadname.h"
#include "page/files/helddownload.h"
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
// show() passes the engine's reason to downloadFailureText() as a plain int, so a number that
// differed would give the wrong text; here it stops the build instead.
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

// One download's row, in one of two modes set by the constructor: m_download for an engine
// download, m_held for a held one, with the other left null. Its update() and show() are its own
// and hide the QWidget methods of those names inside the class.
class DownloadRow : public QWidget
{
public:
    DownloadRow(Download *download, QWidget *parent) : QWidget(parent)
    {
        build();
        // The order matters: the leftovers are looked up by the target, and both must be set
        // before follow(), which calls update() at once and may already remove partial files.
        m_target = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
        // What is there already was left by someone else, and stays.
        m_leftovers = existing(partialDownloadNames(m_target));
        showName();
        follow(download);
        // The first function hands out the download the row follows now, the second moves the row
        // to another one. The target and the leftovers stay as they were first set.
        DownloadRouter::followRestarts(
            this, [this] { return m_download.data(); }, [this](Download *now) { follow(now); });
    }

    // A held download keeps what it has of the file where the user does not see it, and
    // takes it away itself.
    DownloadRow(HeldDownload *held, QWidget *parent) : QWidget(parent), m_held(held)
    {
        build();
        connect(held, &HeldDownload::changed, this, &DownloadRow::updateHeld);
        // Draws the present state, since changed() tells only of later ones.
        updateHeld();
    }

    // At the end of the program: a download still running stops, and what it wrote goes.
    void endWithProgram()
    {
        if (m_held) {
            // Disconnected first, so that refusing does not call back into a row that is about to
            // be destroyed.
            disconnect(m_held, nullptr, this, nullptr);
            m_held->refuse();
            return;
        }
        if (!m_download)
            return;
        // A plain copy, as the member is cleared before the cancel. With the signals cut, update()
        // does not see the cancelled state, so the partial files are removed here, after the
        // engine has been told to stop.
        Download *download = m_download;
        disconnect(download, nullptr, this, nullptr);
        m_download = nullptr;
        if (download->state() == Download::DownloadInProgress) {
            download->cancel();
            removePartial();
        }
    }

private:
    void build()
    {
        setObjectName(QStringLiteral("DownloadRow"));
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(6, 4, 6, 4);
        m_name = new QLabel(this);
        m_name->setObjectName(QStringLiteral("DownloadName"));
        // Plain text, so that a file name with markup in it is shown as it is written.
        m_name->setTextFormat(Qt::PlainText);
        grid->addWidget(m_name, 0, 0);
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setObjectName(QStringLiteral("DownloadCancel"));
        // Nothing is redrawn here: the row changes when the download reports its new state.
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (m_held)
                m_held->refuse();
            else if (m_download)
                m_download->cancel();
        });
        // Spans the rows of the name and the bar; the state line below runs under both columns.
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
    }

    void showName()
    {
        // A long name is shortened in the middle; the whole path is its tip.
        const QString name = QFileInfo(m_target).fileName();
        // The limit of 320 is in pixels, measured in the label's font at this moment.
        m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, 320));
        m_name->setToolTip(QDir::toNativeSeparators(m_target));
    }

    void follow(Download *download)
    {
        // Leaves the earlier download, so that a late signal from it cannot redraw the row, and
        // following the same one twice does not double the connections.
        if (m_download)
            disconnect(m_download, nullptr, this, nullptr);
        m_download = download;
        connect(download, &Download::receivedBytesChanged, this, &DownloadRow::update);
        connect(download, &Download::totalBytesChanged, this, &DownloadRow::update);
        connect(download, &Download::stateChanged, this, &DownloadRow::update);
        // The download may have moved on, or ended, before it was connected.
        update();
    }

    void update()
    {
        if (!m_download)
            return;
        // Still running: the button and the connections stay.
        if (show(m_download, m_download->state()))
            return;
        if (m_download->state() == Download::DownloadCancelled
            || m_download->state() == Download::DownloadInterrupted)
            // The engine keeps what it has of a download that failed for a resume that
            // nothing here offers.
            removePartial();
        m_cancel->hide();
        // The pointer itself stays set, so the function given to followRestarts() can still hand
        // out the ended download.
        disconnect(m_download, nullptr, this, nullptr);
    }

    void updateHeld()
    {
        if (!m_held)
            return;
        using State = HeldDownload::State;
        const State state = m_held->state();
        Download *download = m_held->download();
        if (state == State::Waiting) {
            // While the answer is awaited the row goes by the offered name; the later states take
            // target() instead.
            m_target = m_held->offeredName();
            showName();
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            m_state->setText(QStringLiteral("Ждёт вашего ответа в окне страницы"));
            return;
        }
        if (m_target != m_held->target()) {
            m_target = m_held->target();
            showName();
        }
        switch (state) {
        case State::Waiting:
        case State::Saving:
            // Waiting has returned above. With the download gone the row stays as it was until the
            // next change; one that has ended goes on to the closing lines.
            if (!download || show(download, download->state()))
                return;
            break;
        case State::Moving:
            // Whole, it has only to be put in its place: there is nothing left to cancel.
            show(download, Download::DownloadInProgress);
            // Returns instead of breaking, so the connection stays and the outcome of the move
            // still reaches the row.
            m_cancel->hide();
            return;
        case State::Saved:
            // The state is given, not read from the download, so the row reads as done even if the
            // download object is gone.
            show(download, Download::DownloadCompleted);
            break;
        case State::MoveFailed:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            // The reason is the held download's own, not the interrupt reason of the engine's
            // download.
            m_state->setText(QStringLiteral("Ошибка: ") + downloadFailureText(m_held->failure()));
            break;
        case State::Refused:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            m_state->setText(QStringLiteral("Отменено"));
            break;
        }
        m_cancel->hide();
        // Cuts only this row's connection; the one the window made in addHeld() has another
        // receiver and is not affected.
        disconnect(m_held, nullptr, this, nullptr);
    }

    // Shows how the download stands as state says; true while it runs.
    bool show(Download *download, Download::DownloadState state)
    {
        // A null download counts as 0 bytes received of an unknown length, which the busy bar
        // shows.
        const qint64 received = download ? download->receivedBytes() : 0;
        const qint64 total = download ? download->totalBytes() : -1;
        switch (state) {
        case Download::DownloadRequested:
        case Download::DownloadInProgress:
            if (total > 0) {
                m_progress->setRange(0, 1000);
                // Scaled to thousandths because the bar takes an int and sizes may not fit one:
                // 1500000 of 6000000 bytes gives 250. The clamp holds the bar at 1000 if more
                // comes than was announced.
                m_progress->setValue(int(std::clamp<qint64>(received * 1000 / total, 0, 1000)));
                m_state->setText(QStringLiteral("Загружается: %1 из %2")
                                     .arg(downloadSizeText(received), downloadSizeText(total)));
            } else {
                // Of unknown length: the bar only shows that it runs.
                m_progress->setRange(0, 0);
                m_state->setText(QStringLiteral("Загружается: ") + downloadSizeText(received));
            }
            return true;
        case Download::DownloadCompleted:
            // The range is set again because a download of unknown length left it at 0 to 0, the
            // busy bar.
            m_progress->setRange(0, 1000);
            m_progress->setValue(1000);
            m_state->setText(QStringLiteral("Готово: ") + downloadSizeText(received));
            break;
        case Download::DownloadCancelled:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            m_state->setText(QStringLiteral("Отменено"));
            break;
        case Download::DownloadInterrupted:
            m_progress->setRange(0, 1000);
            m_progress->setValue(0);
            // The one state that needs a download that is not null.
            m_state->setText(QStringLiteral("Ошибка: ")
                             + downloadFailureText(int(download->interruptReason())));
            break;
        }
        return false;
    }

    void removePartial()
    {
        // Looks at the disk anew each time. If two partial names exist now and one of them was
        // there when the row was made, only the other is removed. Held rows never come here.
        for (const QString &name : existing(partialDownloadNames(m_target))) {
            if (!m_leftovers.contains(name))
                QFile::remove(name);
        }
    }

    // Both pointers turn null by themselves when their object is deleted, so they are tested
    // before use.
    QPointer<Download> m_download;
    QPointer<HeldDownload> m_held;
    // The full path; the shown name, the tip and the partial names come from it.
    QString m_target;
    // Partial names found on disk before this download was followed; removePartial() spares them.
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
    // The list takes the width of the view, so rows need no sideways scrolling, which is turned
    // off below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Takes up the free height, so that the rows stay at the top; addRow() relies on it being the
    // last item.
    m_rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    resize(440, 220);
}

DownloadsWindow::~DownloadsWindow()
{
    // The rows are children of the window and are deleted only after this body, by the base class,
    // so the pointers in the list still hold here.
    for (DownloadRow *row : std::as_const(m_list))
        row->endWithProgram();
}

void DownloadsWindow::add(QWebEngineDownloadRequest *download)
{
    // The parent is the widget inside the scroll area, which owns the row from then on.
    addRow(new DownloadRow(download, m_rows->parentWidget()));
    show();
    raise();
}

void DownloadsWindow::addHeld(HeldDownload *held)
{
    addRow(new DownloadRow(held, m_rows->parentWidget()));
    // A page's own download does not bring the window up over what the user works in
    // (where the window system would have it take the keyboard all the same); once saved,
    // it is the user's, and shows as theirs do.
    QPointer<HeldDownload> guard(held);
    connect(held, &HeldDownload::changed, this, [this, guard] {
        if (!guard || guard->state() != HeldDownload::State::Saving)
            return;
        // Shows the window once for each held download: later changes no longer come here, while
        // the row keeps its own connection.
        disconnect(guard, nullptr, this, nullptr);
        show();
        raise();
    });
}

void DownloadsWindow::addRow(DownloadRow *row)
{
    // Inserts before the stretch: with two rows the layout counts 3 items, so the new row goes in
    // at 2, below the older ones.
    m_rows->insertWidget(m_rows->count() - 1, row);
    m_list.append(row);
}

} // namespace kelvane
