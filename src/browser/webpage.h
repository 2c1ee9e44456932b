#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;

namespace kelvane {

// The page a browser shows: where the engine's questions come in. Each is
// answered at once or turned into a signal; the page never shows a widget.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QObject *parent = nullptr);
    ~WebPage() override;

    // Asked for the page that a link or script opening a new window goes to;
    // without one, such requests are dropped.
    using NewWindowFactory = std::function<WebPage *()>;
    void setNewWindowFactory(NewWindowFactory factory) { m_newWindow = std::move(factory); }

Q_SIGNALS:
    // Any frame is about to navigate; sent from inside the engine's call.
    void navigationRequested(const QUrl &url, bool isMainFrame);
    // A download this page started. The engine drops it unless a receiver
    // accepts or cancels it before the signal returns.
    void downloadRequested(QWebEngineDownloadRequest *download);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    void openUnrelated(QWebEngineNewWindowRequest &request);

    NewWindowFactory m_newWindow;
};

} // namespace kelvane
