import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A chat's context menu: the orchestrator toggle (only in a workspace with an orchestrator role)
// and "Archive Chat", whose action the screen supplies.
PlainMenu {
    id: menu
    required property HostModel host
    required property string sessionId
    signal archive()

    ChatMenuModel {
        id: chatMenu
        host: menu.host
        sessionId: menu.sessionId
    }

    PlainMenuItem {
        objectName: "chat-orchestrator"
        text: chatMenu.orchestratorTitle
        checkable: true
        checked: chatMenu.orchestrator
        visible: chatMenu.showsOrchestrator
        height: visible ? implicitHeight : 0
        onTriggered: {
            chatMenu.setOrchestrator(checked)
            checked = Qt.binding(() => chatMenu.orchestrator)
        }
    }
    PlainMenuItem {
        objectName: "chat-archive"
        text: chatMenu.archiveTitle
        onTriggered: menu.archive()
    }
}
