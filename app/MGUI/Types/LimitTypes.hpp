#pragma once
// The Claude limits model as a QML type.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Directory/RateLimitsModel.hpp"

namespace mgui {

struct RateLimitsModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::RateLimitsModel)
    QML_NAMED_ELEMENT(RateLimitsModel)
    QML_UNCREATABLE("The window makes its own.")
};

} // namespace mgui
