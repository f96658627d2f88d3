import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// The plus of a tab bar: new chats with each agent, a new terminal, the panels, and keeping the
// tabs as the project's default.
AbstractButton {
    id: button
    objectName: "new-tab-menu"
    required property WorkspaceScreenModel screenModel
    required property string paneId
    required property bool hasShortcuts
    implicitWidth: 28
    implicitHeight: 28
    Accessible.name: "New Tab"
    ToolTip.text: screenModel.newTabHelp
    ToolTip.visible: hovered
    ToolTip.delay: 600
    background: Rectangle {
        radius: 14
        color: Qt.rgba(button.palette.text.r, button.palette.text.g, button.palette.text.b, button.hovered ? 0.12 : 0.06)
    }
    contentItem: PlainLabel {
        title: "+"
        font.pixelSize: 18
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: menu.open()

    PlainMenu {
        id: menu
        objectName: "new-tab-menu-items"
        y: button.height
        Repeater {
            model: button.screenModel.newTabItems
            PlainMenuItem {
                required property var modelData
                objectName: "new-tab-" + modelData.kind + (modelData.id !== "" ? "-" + modelData.id : "")
                text: modelData.title + (button.hasShortcuts && modelData.isDefault ? "\tCtrl+T"
                                       : button.hasShortcuts && modelData.kind === "terminal" ? "\tCtrl+Shift+T" : "")
                Accessible.name: modelData.title
                onTriggered: {
                    const pane = button.paneId;
                    if (modelData.kind === "agent") button.screenModel.newChat(modelData.id, pane);
                    else if (modelData.kind === "terminal") button.screenModel.newTerminal(pane);
                    else if (modelData.kind === "panel") button.screenModel.openPanel(modelData.id, pane);
                    else button.screenModel.saveAsProjectTemplate();
                }
            }
        }
    }
}
