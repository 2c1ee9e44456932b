#pragma once

// Page windows as a test makes them: in the frame, by the command a user gives, or alone,
// outside any frame, for a test of the page window itself. Only tests that link the frame
// and the browser include this.

#include "frame/mainform.h"
#include "page/window/pagewindow.h"
#include "support/widgets.h"

#include <QAction>
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QSize>

namespace kelvane::test {

// A new page window, made as "Новое окно" (Ctrl+N) makes it: the frame's active one then.
inline TMDIChild *newPage(TMainForm &frame)
{
    child<QAction>(&frame, "FileNew1")->trigger();
    return qobject_cast<TMDIChild *>(frame.clientArea()->currentSubWindow());
}

// Page windows in no frame: each shown at its size, and gone with this object or at
// clear(), whichever comes first.
class LonePages
{
public:
    LonePages() = default;
    ~LonePages() { clear(); }
    LonePages(const LonePages &) = delete;
    LonePages &operator=(const LonePages &) = delete;

    TMDIChild *newPage(const PageContext &context = PageContext(),
                       const QSize &size = QSize(600, 400))
    {
        auto *page = new TMDIChild(context);
        page->resize(size);
        page->show();
        m_pages << page;
        return page;
    }

    // Every one made, first made first; none once it has gone.
    const QList<QPointer<TMDIChild>> &pages() const { return m_pages; }

    void clear()
    {
        for (const QPointer<TMDIChild> &page : std::as_const(m_pages))
            delete page;
        m_pages.clear();
    }

private:
    QList<QPointer<TMDIChild>> m_pages;
};

} // namespace kelvane::test
