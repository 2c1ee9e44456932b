#pragma once

#include "core/failure.h"
#include "ui/messages.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <exception>
#include <type_traits>
#include <utility>

// Exceptions must never cross Qt's frames, so every handler is connected
// through one of these, and its failure policy can be read where it is connected:
//   connect(button, &QToolButton::clicked, this, ignoreFailures([this] { ToolButton1Click(); }));
namespace kelvane {

namespace detail {
// void when the handler takes these arguments; no such overload otherwise, so
// that Qt can find how many of a signal's arguments the handler wants.
template<typename F, typename... Args>
using Result = decltype(std::declval<const F &>()(std::declval<Args>()...), void());

inline QString messageOf(const std::exception &e)
{
    if (auto *f = dynamic_cast<const Failure *>(&e))
        return f->text();
    return QString::fromLocal8Bit(e.what());
}
} // namespace detail

// The failure being handled goes to the default failure report; call it only
// inside a catch block.
inline void reportCurrentFailure()
{
    try {
        throw;
    } catch (const std::exception &e) {
        showFailureReport(detail::messageOf(e));
    } catch (...) {
        showFailureReport(QString());
    }
}

// A failure is caught and nothing is shown.
template<typename F>
auto ignoreFailures(F handler)
{
    return [handler = std::move(handler)](auto &&...args) -> detail::Result<F, decltype(args)...> {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
        }
    };
}

// A failure is caught and the fixed message is shown.
template<typename F>
auto showOnFailure(QString message, F handler)
{
    return [handler = std::move(handler),
            message = std::move(message)](auto &&...args) -> detail::Result<F, decltype(args)...> {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            showMessage(message);
        }
    };
}

// A failure is not caught by the handler: it goes to the default failure report.
template<typename F>
auto reportFailures(F handler)
{
    return [handler = std::move(handler)](auto &&...args) -> detail::Result<F, decltype(args)...> {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportCurrentFailure();
        }
    };
}

// The same for what the web engine calls from inside its own work: a box opened
// there would run an event loop in the middle of the engine's call, so the
// report waits until the engine has returned.
template<typename F>
auto reportFailuresLater(F handler)
{
    return [handler = std::move(handler)](auto &&...args) -> detail::Result<F, decltype(args)...> {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (...) {
            QTimer::singleShot(0, qApp, [failure = std::current_exception()] {
                try {
                    std::rethrow_exception(failure);
                } catch (...) {
                    reportCurrentFailure();
                }
            });
        }
    };
}

} // namespace kelvane
