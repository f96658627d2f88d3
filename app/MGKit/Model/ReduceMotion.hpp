#pragma once
// Whether the person asked for less motion: MG_REDUCE_MOTION set to anything but "0" or empty.
// Every view that animates asks here, so they agree.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace mgkit {

inline bool reduceMotionRequested() {
    const QString v = qEnvironmentVariable("MG_REDUCE_MOTION");
    return !v.isEmpty() && v != QLatin1String("0");
}

} // namespace mgkit
