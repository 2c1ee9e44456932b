#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;
class QWebEngineDownloadRequest;

namespace kelvane {

class DownloadRow;
class HeldDownload;

// The program's downloads, a row each: the file's name, a bar with what has come of
// what is to come, how it stands, and "Отмена" while it runs or waits. One tool window for the
// whole run, never modal, so that a download goes on, and is seen, after the page window
// that started it has closed. A download cancelled or failed leaves no part of its file
// behind; nor does one still running when the window goes at the end of the program: it
// is cancelled then.
class DownloadsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadsWindow(QWidget *parent = nullptr);
    ~DownloadsWindow() override;

    // An accepted download gets a row of its own, and the window shows.
    void add(QWebEngineDownloadRequest *download);
    // So does a held one, as waiting for the user's answer, and then as it goes; the window
    // shows once the user has saved it.
    void addHeld(HeldDownload *held);
    int count() const { return int(m_list.size()); }

private:
    void addRow(DownloadRow *row);

    QVBoxLayout *m_rows = nullptr;
    QList<DownloadRow *> m_list;
};

} // namespace kelvane
