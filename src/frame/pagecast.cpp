#include "frame/pagecast.h"

#include "page/pagewindow.h"

namespace kelvane {

PageWindow *framed(TMDIChild *page)
{
    return page;
}

TMDIChild *unframed(PageWindow *page)
{
    return static_cast<TMDIChild *>(page);
}

} // namespace kelvane
