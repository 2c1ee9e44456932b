#include "browser/localfiles.h"

#include "core/address.h"
#include "core/localaccess.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <optional>

namespace kelvane {
namespace {

using Info = QWebEngineUrlRequestInfo;

// How a request uses the file it asks for; none for a window's own document, which the
// user's navigation (or the page replacing itself) brings and which is never restricted.
std::optional<LocalUse> useOf(Info::ResourceType type)
{
    switch (type) {
    case Info::ResourceTypeMainFrame:
        return std::nullopt;
    case Info::ResourceTypeSubFrame:
    case Info::ResourceTypeObject:
        return LocalUse::Frame;
    case Info::ResourceTypeStylesheet:
    case Info::ResourceTypeScript:
    case Info::ResourceTypeImage:
    case Info::ResourceTypeFontResource:
    case Info::ResourceTypeMedia:
    case Info::ResourceTypeFavicon:
    case Info::ResourceTypeWorker:
    case Info::ResourceTypeSharedWorker:
        return LocalUse::Resource;
    default:
        // XMLHttpRequest and fetch (both ResourceTypeXhr), prefetch, ping, plugins and
        // whatever else hands the bytes to a script.
        return LocalUse::Read;
    }
}

// The engine names the top document of the page as the first party of every request a
// page makes, its frames' included (it does not say which frame asks), so the folder
// that counts is the top page's: every frame the page may show lies inside it anyway.
// A WebSocket names the top page as its initiator as well.
bool mayRequest(const Info &info)
{
    const QUrl url = info.requestUrl();
    if (info.resourceType() == Info::ResourceTypeWebSocket)
        return !info.firstPartyUrl().isLocalFile() && !info.initiator().isLocalFile();
    if (!url.isLocalFile())
        return true; // the engine keeps pages from disk off the web on its own
    const std::optional<LocalUse> use = useOf(info.resourceType());
    return !use || mayLoadLocalFile(info.firstPartyUrl(), url, *use);
}

// Where a local document loads: a window's own at the address the user knows, a frame's
// in an origin of its own file (see framedLocalUrl), so that no page from disk reads
// another's document. The redirect is the engine's own, and is asked again of the guard.
QUrl placeOfDocument(const QUrl &url, Info::ResourceType type)
{
    if (!url.isLocalFile())
        return url;
    if (type == Info::ResourceTypeMainFrame)
        return plainLocalUrl(url);
    if (useOf(type) == LocalUse::Frame)
        return framedLocalUrl(url);
    return url;
}

// Qt 6.4 calls it on the thread that runs the pages, but the API leaves the thread
// open: it keeps no state, and the rule only reads the disk.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!mayRequest(info)) {
            info.block(true);
            return;
        }
        const QUrl url = info.requestUrl();
        const QUrl moved = placeOfDocument(url, info.resourceType());
        if (moved != url)
            info.redirect(moved);
    }
};

} // namespace

void guardLocalFiles(QWebEngineProfile *profile)
{
    // Off, the engine would make each local file an origin of its own, but it would also
    // refuse every local file a local page asks for, its own frames, images, styles and
    // scripts included: the same setting decides both. The guard decides what loads, and
    // gives each framed file its own origin.
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // The guard leaves web addresses to the engine, and lets every frame of a page from
    // disk be judged by the top page's folder: both hold while these stay off.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // The profile keeps only a pointer; as its child the guard lives exactly as long.
    profile->setUrlRequestInterceptor(new LocalFileGuard(profile));
}

bool opensUnrelatedWindows(const QUrl &opener)
{
    return opener.isLocalFile();
}

bool mayOpenUnrelated(const QUrl &target)
{
    if (target.isEmpty() || target.isLocalFile() || isEmptyPage(target))
        return true;
    const QString scheme = target.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace kelvane
