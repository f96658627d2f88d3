/*
 * Maps mgkit's workspace and record models to QML names, one wrapper struct for each. The explicit
 * element name matters: a plain QML_ELEMENT would take the wrapper's name, such as
 * HostModelForeign. The included headers must define the classes fully, because registration needs
 * the complete type.
 */
#pragma once
// The MGKit models views see as QML types; MGKit itself knows nothing of QML.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RecordListModel.hpp"
#include "MGKit/Workspace/BrowserPanelModel.hpp"
#include "MGKit/Workspace/ChangesPanelModel.hpp"
#include "MGKit/Workspace/ChatViewModel.hpp"
#include "MGKit/Workspace/TabStripScroll.hpp"
#include "MGKit/Workspace/UnifiedDiffModel.hpp"
#include "MGKit/Workspace/UnityToolbarModel.hpp"

namespace mgui {

// The message is what QML reports when a view tries to create one.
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

// From here on the models are creatable, which relies on their default constructors: a view
// declares one and then sets its properties.
struct ChatViewModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ChatViewModel)
    QML_NAMED_ELEMENT(ChatViewModel)
};

struct TabStripScrollModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::TabStripScrollModel)
    QML_NAMED_ELEMENT(TabStripScrollModel)
};

struct ChangesPanelModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::ChangesPanelModel)
    QML_NAMED_ELEMENT(ChangesPanelModel)
};

struct UnifiedDiffModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::UnifiedDiffModel)
    QML_NAMED_ELEMENT(UnifiedDiffModel)
};

struct BrowserPanelModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::BrowserPanelModel)
    QML_NAMED_ELEMENT(BrowserPanelModel)
};

struct UnityToolbarModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::UnityToolbarModel)
    QML_NAMED_ELEMENT(UnityToolbarModel)
};

} // namespace mgui
