/*
 * Gives each listed mgkit class a QML name through a small wrapper struct, which the macro below
 * writes out. The wrappers hold no data and are not meant to be instantiated; they only carry the
 * registration. A further model needs its header included above and one more line in the list.
 */
#pragma once
// The MGKit models beside a chat (settings, limit retry, background tasks, alarms, the sub-agent
// tray, the tab bar, menus, badges and terminal chrome) as QML types.

#include <QObject>
#include <QtQml/qqml.h>

#include "MGKit/ChatTabs/ChatBadges.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Session/AgentAlarmsModel.hpp"
#include "MGKit/Session/BackgroundTasksModel.hpp"
#include "MGKit/Session/LimitRetryModel.hpp"
#include "MGKit/Session/SessionSettings.hpp"
#include "MGKit/Subagents/SubagentTray.hpp"
#include "MGKit/Terminal/TerminalPanelModel.hpp"

namespace mgui {

// MGUI_KIT_MODEL(SubagentTray) declares SubagentTrayForeign, which registers mgkit::SubagentTray
// under the QML name SubagentTray. The argument must be the bare class name, since it is pasted
// into the struct's name and also follows mgkit::.
#define MGUI_KIT_MODEL(Type)                                                                                           \
    struct Type##Foreign {                                                                                             \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(mgkit::Type)                                                                                       \
        QML_NAMED_ELEMENT(Type)                                                                                        \
    };

// Registered without a name: the engine knows the type and its properties, but QML can neither
// write it nor create one.
struct SessionBoundModelForeign {
    Q_GADGET
    QML_FOREIGN(mgkit::SessionBoundModel)
    QML_ANONYMOUS
};

MGUI_KIT_MODEL(SessionSettingsModel)
MGUI_KIT_MODEL(LimitRetryModel)
MGUI_KIT_MODEL(BackgroundTasksModel)
MGUI_KIT_MODEL(AgentAlarmsModel)
MGUI_KIT_MODEL(SubagentTray)
MGUI_KIT_MODEL(ChatTabBarModel)
MGUI_KIT_MODEL(KeepInReviewModel)
MGUI_KIT_MODEL(UnityBadgeModel)
MGUI_KIT_MODEL(TerminalPanelModel)

#undef MGUI_KIT_MODEL

} // namespace mgui
