#pragma once

#include "ui/browserengine.h"

#include <QObject>

#include <memory>

namespace kelvane {

// Where the browser engine comes from. The program loads its library once the frame is
// on screen: linked in, Qt WebEngine's libraries would hold the frame's first paint back
// by the time they take to load. Tests link the engine in (linkedBrowserEngine).
class EngineLoader : public QObject
{
    Q_OBJECT

public:
    explicit EngineLoader(QObject *parent = nullptr);
    ~EngineLoader() override;

    // Loads the engine once the events waiting have been handled; later calls do nothing.
    void start();
    // The engine, waited for while it is still on its way; null when it cannot be had,
    // which the user has been told once.
    BrowserEngine *engine();
    // The same, without waiting: null while it has not come.
    BrowserEngine *loaded() const { return m_engine.get(); }
    // It could not be had.
    bool failed() const { return m_finished && !m_engine; }

private:
    void finish();

    bool m_started = false;
    bool m_finished = false;
    std::unique_ptr<BrowserEngine> m_engine;
};

} // namespace kelvane
