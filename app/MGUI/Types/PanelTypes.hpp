/*
 * Lets QML declare the panel controller, its node list and the row fitting as elements. None is
 * marked uncreatable, so each declaration makes a separate instance that lives with the view
 * around it.
 */
#pragma once
// The agent panel models as QML types.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Panels/AgentPanelController.hpp"
#include "MGKit/Panels/PanelNodesModel.hpp"
#include "MGKit/Panels/PanelRowFit.hpp"

namespace mgui {

struct AgentPanelControllerForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::AgentPanelController)
    QML_NAMED_ELEMENT(AgentPanelController)
};

struct PanelNodesModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::PanelNodesModel)
    QML_NAMED_ELEMENT(PanelNodesModel)
};

struct PanelRowFitForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::PanelRowFit)
    QML_NAMED_ELEMENT(PanelRowFit)
};

} // namespace mgui
