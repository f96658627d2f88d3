#pragma once
// Host requests a screen starts and does not wait for: a failure lands in the screen's error
// (its alert), unless the screen is gone by then; or, where nothing is to be shown, is dropped.

#include <exception>
#include <functional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

using Action = std::function<QCoro::Task<void>()>;

template <class Owner>
QCoro::Task<void> performReporting(QPointer<Owner> owner, Action action, void (Owner::*setError)(const QString&)) {
    try {
        co_await action();
    } catch (...) {
        const auto text = QString::fromStdString(describe(std::current_exception()));
        if (owner) (owner.data()->*setError)(text);
    }
}

inline QCoro::Task<void> performQuietly(Action action) {
    try {
        co_await action();
    } catch (...) {
    }
}

} // namespace mgkit
