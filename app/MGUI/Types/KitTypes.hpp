#pragma once
// The MGKit models views see as QML types; MGKit itself knows nothing of QML.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RecordListModel.hpp"

namespace mgui {

struct HostModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::HostModel)
    QML_NAMED_ELEMENT(HostModel)
    QML_UNCREATABLE("The host list owns them.")
};

struct RecordListModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::RecordListModel)
    QML_NAMED_ELEMENT(RecordListModel)
    QML_UNCREATABLE("Models hand their lists out.")
};

} // namespace mgui
