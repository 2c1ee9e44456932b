#pragma once

#include <QWidget>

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

private:
    TWebBrowser *m_browser = nullptr;
};

} // namespace kelvane
