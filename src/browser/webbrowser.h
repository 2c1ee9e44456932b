#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineView;

// The browser control of a page window: a thin layer over Qt WebEngine that
// offers five operations and reports three notifications. It never calls
// its owner; it only emits signals.
class TWebBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Navigate throws kelvane::Failure for an address the engine cannot take;
    // the others do nothing when there is nothing to do.
    void Navigate(const QString &address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();

    QWebEngineView *view() const { return m_view; }

    // Asked for the browser that a link or script opening a new window goes to;
    // without one, such requests are dropped.
    using NewWindowFactory = std::function<TWebBrowser *()>;
    void setNewWindowFactory(NewWindowFactory factory) { m_newWindow = std::move(factory); }

    // The address as typed, made into a URL: local names first, then the usual guesses.
    static QUrl urlFromAddress(const QString &address);
    // The address a navigation reports: a local file as its plain path; anything
    // else as URL text in which what Windows-1251 cannot hold stays percent-encoded.
    static QString addressFromUrl(const QUrl &url);
    // A failure's text: the description without trailing blanks, control characters
    // and full stops; else the system's text; else "OLE error %.8x".
    static QString failureText(const QString &description, const QString &systemText, quint32 code);

Q_SIGNALS:
    void BeforeNavigate2(const QString &url);
    void DownloadBegin();
    void DownloadComplete();

private:
    class Page;
    QWebEngineView *m_view = nullptr;
    NewWindowFactory m_newWindow;
    // The empty page whose start is reported already, until the engine starts it
    // or another command takes its place.
    QUrl m_reportedBlank;
};
