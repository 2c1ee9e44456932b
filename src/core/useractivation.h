#pragma once

#include <QtGlobal>

#include <optional>

namespace kelvane {

// Whether what a page does now comes of its user's own act, as a browser's transient user
// activation has it: a mouse button or a key pressed in the page counts for lifespanMs;
// so does a load the user's own command started (an address typed, a bookmark, the
// toolbar), or one the page started while such a press counted, while it lasts and for
// lifespanMs after it ends having shown nothing (it turned into a download). A new
// document starts without any. Times are milliseconds on a clock that never goes back.
class UserActivation
{
public:
    static constexpr qint64 lifespanMs = 5000;

    // A mouse button or a key pressed in the page, its window holding the focus.
    void input(qint64 nowMs);
    // The user's own command loads the page anew.
    void userLoads();
    // The page starts loading a new address.
    void loadStarted(qint64 nowMs);
    // The page's loading ends; shown: it showed what it loaded.
    void loadEnded(qint64 nowMs, bool shown);
    // The page shows a new document at an address of its own.
    void documentShown();
    // The user stopped the load.
    void stopped();

    bool active(qint64 nowMs) const;
    // Whether a download that comes now is the user's. A load of theirs is used up by it:
    // what the page they left still does is its own.
    bool takeForDownload(qint64 nowMs);

private:
    static bool recent(const std::optional<qint64> &at, qint64 nowMs)
    {
        return at && nowMs - *at < lifespanMs;
    }

    enum class Load { None, Asked, Loading };
    Load m_load = Load::None; // the user's load: asked for, then under way
    std::optional<qint64> m_input; // the last press
    std::optional<qint64> m_loadEnded; // when the user's load ended showing nothing
};

} // namespace kelvane
