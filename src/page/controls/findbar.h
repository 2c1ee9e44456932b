#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;
class TWebBrowser;

namespace kelvane {

// The find bar of a page window: under the page, above the status bar; hidden until
// asked for. It searches the page of one browser.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(TWebBrowser *browser, QWidget *parent);

    // Shows the bar with the focus in its field, the text there selected.
    void open();
    // The next and the previous match of the field's text; each opens the bar first
    // when it is closed.
    void findNext();
    void findPrevious();
    // Hides the bar, clears the page's highlight and gives the focus back to the page.
    void closeBar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Direction { Forward, Backward };
    // What a search starts from. The engine's new search goes on from its present match,
    // as text typed into the field refines what was found; a continued one steps to the
    // next match. Searched again (another letter case, the bar opened again), the match
    // found last stays the active one while it still matches.
    enum class Session { New, Continued, Again };

    void build();
    void search(Direction direction, Session session);
    void showResult(const QWebEngineFindTextResult &result);
    // No count and no verdict: nothing searched, or the page they were about is gone.
    void clearResult();
    void setNotFound(bool notFound);

    TWebBrowser *m_browser = nullptr;
    QLineEdit *m_field = nullptr;
    QCheckBox *m_caseSensitive = nullptr;
    QLabel *m_count = nullptr;
    // Counts the searches asked for; only the answer to the last one is shown, as the
    // engine answers a search that a newer one overtook with "no match".
    int m_request = 0;
};

} // namespace kelvane
