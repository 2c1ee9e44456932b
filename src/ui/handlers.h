#pragma once

#include "failure.h"
#include "messages.h"

#include <QString>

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

inline QString failureText(const std::exception &e)
{
    if (auto *f = dynamic_cast<const Failure *>(&e))
        return f->text();
    return QString::fromLocal8Bit(e.what());
}
} // namespace detail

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
        } catch (const std::exception &e) {
            showFailureReport(detail::failureText(e));
        } catch (...) {
            showFailureReport(QString());
        }
    };
}

} // namespace kelvane
