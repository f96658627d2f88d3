import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// One tab as a capsule: its icon (the close button while hovered), its title, the mark of an
// agent that opened a terminal; a click selects it, a drag moves it, a right click offers its
// menu.
Rectangle {
    id: chip
    required property TabDragProxy dragProxy
    required property WorkspaceScreenModel screenModel
    required property string paneId
    required property string tabId
    required property string kind
    required property string title
    required property string symbol
    required property string closeSymbol
    required property string closeHelp
    required property bool isSelected
    required property bool isVisible
    required property string openerLabel
    required property string stateLabel
    // A busy chat's states by name, most urgent first; empty for every other tab.
    required property var stateIcons
    required property string indicator
    required property var menu
    // A terminal's TerminalTabIcon kind (-1 for other tabs) and the label of its animated icons.
    required property int terminalIcon
    required property string iconLabel
    // A chip of the panel row: a click opens the panel in the row's pane, closing deletes it.
    property bool inPanelRow: false
    readonly property bool hovering: hover.hovered
    objectName: "tab-" + title
    implicitWidth: content.implicitWidth + 24
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: isSelected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.35)
         : isVisible ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.15)
         : Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    border.width: 1
    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: stateLabel
    Accessible.selected: isSelected
    PlainToolTip { text: chip.openerLabel; visible: chip.openerLabel !== "" && chip.hovering; delay: 600 }

    HoverHandler { id: hover }

    MouseArea {
        id: press
        anchors.fill: parent
        property point start
        property bool dragging: false
        property bool dragged: false
        onPressed: (mouse) => { start = Qt.point(mouse.x, mouse.y); dragging = false; dragged = false; }
        onPositionChanged: (mouse) => {
            if (!dragging && Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) > 6) {
                dragging = true;
                dragged = true;
                chip.dragProxy.begin(chip.tabId, chip.title, chip, mouse.x, mouse.y);
            } else if (dragging) {
                chip.dragProxy.move(chip, mouse.x, mouse.y);
            }
        }
        onReleased: {
            if (dragging) {
                dragging = false;
                chip.dragProxy.end();
            }
        }
        onClicked: if (!dragged) chip.screenModel.select(chip.tabId, chip.inPanelRow ? chip.paneId : "")
    }

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 6
        Item {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                anchors.centerIn: parent
                visible: chip.stateIcons.length === 0 && chip.terminalIcon < 0
                name: chip.kind === "agentPanel" ? Symbols.panelSymbol(chip.symbol) : chip.symbol
                color: chip.palette.text
                size: 14
                opacity: chip.hovering ? 0 : 1
            }
            TerminalTabIcon {
                objectName: chip.objectName + "-terminal-icon"
                anchors.centerIn: parent
                visible: chip.terminalIcon >= 0
                kind: Math.max(0, chip.terminalIcon)
                symbol: chip.symbol
                label: chip.iconLabel
                color: chip.palette.text
                size: 14
                opacity: chip.hovering ? 0 : 1
            }
            // A busy chat's states, cycling.
            StateIconStack {
                objectName: chip.objectName + "-states"
                anchors.centerIn: parent
                visible: chip.stateIcons.length > 0
                states: chip.stateIcons
                label: chip.stateLabel
                glyphSize: 14
                opacity: chip.hovering ? 0 : 1
            }
            AbstractButton {
                objectName: "close-tab-" + chip.title
                anchors.fill: parent
                opacity: chip.hovering ? 1 : 0
                Accessible.name: chip.closeHelp
                ToolTip.text: chip.closeHelp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                contentItem: Symbol { name: chip.closeSymbol; size: 12; color: chip.palette.text }
                onClicked: chip.screenModel.menuAction(chip.tabId, chip.kind === "agentPanel" && chip.paneId !== "" && !chip.inPanelRow ? "closeTab" : "close")
            }
        }
        PlainLabel {
            title: chip.title
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 180)
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            visible: chip.openerLabel !== ""
            color: chip.palette.text
            name: "sparkles"
            size: 10
            opacity: 0.6
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: chip.openerLabel
        }
    }

    ContextMenuArea {
        objectName: chip.objectName + "-menu"
        entries: () => chip.menu
        onChosen: (entry) => chip.screenModel.menuAction(chip.tabId, entry.id)
    }

    // Where a dragged tab would land: before this chip, or after the last one.
    Rectangle {
        objectName: "tab-bar-drop-indicator"
        visible: chip.indicator !== ""
        width: 3
        height: 28
        radius: 1.5
        color: chip.palette.highlight
        anchors.verticalCenter: parent.verticalCenter
        x: chip.indicator === "before" ? -4.5 - width / 2 : chip.width + 4.5 - width / 2
    }
}
