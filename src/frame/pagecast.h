#pragma once

// Between the page windows' own class and what the frame sees of them. Kept in a file
// of its own, where no page window is called, so that the frame binds nothing of the
// engine's library when the program is linked.

class TMDIChild;

namespace kelvane {

class PageWindow;

PageWindow *framed(TMDIChild *page);
TMDIChild *unframed(PageWindow *page);

} // namespace kelvane
