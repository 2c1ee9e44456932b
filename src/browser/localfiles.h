#pragma once

#include <QUrl>

class QWebEngineProfile;

namespace kelvane {

// Holds every page on profile that was opened from disk to what it may fetch from the
// disk by itself (images, styles, scripts and frames from its folder and below; no
// file's contents by XMLHttpRequest or fetch, no folder listing), shows each file it
// frames as an origin of its own, whose document it cannot read, and keeps it from
// opening WebSockets; pages read no clipboard, and WebRTC uses public interfaces only.
// The user's own navigation is left as it is. Once per profile is enough; the rules
// live as long as the profile.
void guardLocalFiles(QWebEngineProfile *profile);

// A page from disk gets no script handle on a window it opens, since its scripts could
// read whatever file they had that window show: the window is opened as the user would
// open it. Whether the page showing opener is such a page.
bool opensUnrelatedWindows(const QUrl &opener);

// What such a page may have the window it opens at a click show: a local file, the
// empty page or a web address; never what the engine would refuse a load the user
// starts less than the page's own (data:, javascript:, blob:).
bool mayOpenUnrelated(const QUrl &target);

} // namespace kelvane
