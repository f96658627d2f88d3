#pragma once
// The connection banner's model, as a QML type.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Model/PendingHostsModel.hpp"

namespace mgui {

struct PendingHostsModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::PendingHostsModel)
    QML_NAMED_ELEMENT(PendingHostsModel)
};

} // namespace mgui
