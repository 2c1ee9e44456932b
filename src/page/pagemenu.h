#pragma once

#include <QObject>

#include <functional>

class TWebBrowser;

namespace kelvane {

// The right-click menu of a page, made to fit this program: the engine's entries in
// Russian, those for what this program lacks left out, and its own print commands.
class PageMenu : public QObject
{
    Q_OBJECT

public:
    struct Commands
    {
        std::function<void()> print;
        std::function<void()> saveAsPdf;
    };

    PageMenu(TWebBrowser *browser, Commands commands, QObject *parent);

private:
    TWebBrowser *m_browser = nullptr;
    Commands m_commands;
};

} // namespace kelvane
