#pragma once
// Small helpers the desktop models share: the app's settings file (or a given one, for tests),
// and a pause on the event loop.

#include <chrono>
#include <memory>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Async.hpp"

namespace mgdesktop {

// `file` empty: the app's standard settings.
inline std::unique_ptr<QSettings> openAppSettings(const QString& file) {
    return file.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(file, QSettings::IniFormat);
}

inline QCoro::Task<void> pauseFor(std::chrono::milliseconds d) {
    mgkit::OneShot<bool> tick;
    QTimer::singleShot(d, QCoreApplication::instance(), [tick] { tick.offer(true); });
    co_await tick;
}

} // namespace mgdesktop
