#pragma once
// A request run for its outcome only: what a view shows when it failed.

#include <exception>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

namespace mgkit {

// Awaits the request; the failure's user-facing text, empty when it succeeded.
inline QCoro::Task<QString> failureOf(QCoro::Task<void> request) {
    QString failure;
    try {
        co_await std::move(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

} // namespace mgkit
