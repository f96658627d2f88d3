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
    // The screen's items as the menu's entries; only the bar the app's keys act on shows them.
    function entries() {
        const items = button.screenModel.newTabItems;
        let out = [];
        for (let i = 0; i < items.length; ++i) {
            const m = items[i];
            if (m.kind === "separator") {
                out.push({ separator: true });
                continue;
            }
            out.push({ title: m.title, symbol: m.symbol, shortcut: button.hasShortcuts ? m.shortcut : "",
                       objectName: "new-tab-" + m.kind + (m.id !== "" ? "-" + m.id : ""), item: m });
        }
        return out;
    }
    onClicked: menu.showUnder(button.entries(), button)

    // Opened by the button only: its clicks stay the button's.
    ContextMenuArea {
        id: menu
        acceptedButtons: Qt.NoButton
        onChosen: (entry) => {
            const pane = button.paneId;
            const m = entry.item;
            if (m.kind === "agent") button.screenModel.newChat(m.id, pane);
            else if (m.kind === "terminal") button.screenModel.newTerminal(pane);
            else if (m.kind === "panel") button.screenModel.openPanel(m.id, pane);
            else button.screenModel.saveAsProjectTemplate();
        }
    }
}
