import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One line of the sidebar, placed as its model row says: the space above it, its slice of the
// block's tint, the tree guides, the selection, and by kind a host section header, a group
// header, a workspace row or a chat, panel or sub-agent row. Clicks and menus go to the model.
Item {
    id: row
    required property DesktopSidebarModel sidebar
    required property int index
    required property string kind
    required property string title
    required property bool bold
    required property string identifier
    required property string emoji
    required property string symbol
    required property string symbolColor
    required property string titleColor
    required property string stateSymbol
    required property string stateColor
    required property string stateLabel
    required property bool stateAnimated
    required property string detailProject
    required property string detailHost
    required property bool detailPinned
    required property bool pinned
    required property string hostBadge
    required property string updateLabel
    required property int crownCount
    required property string crownLabel
    required property string roleBadge
    required property string trackedLabel
    required property bool pullRequestShown
    required property string pullRequestLabel
    required property string pullRequestColor
    required property string pullRequestUrl
    required property string accessibleValue
    required property bool foldable
    required property bool folded
    required property string foldLabel
    required property real topGap
    required property real rowHeight
    required property real bottomPad
    required property real lineX
    required property real contentX
    required property real guideX
    required property bool hasGuide
    required property bool guideIsLast
    required property var guideAncestors
    required property bool hasStem
    required property bool inBlock
    required property bool blockStart
    required property bool blockEnd
    required property string blockTint
    required property real blockOpacity
    required property bool selected
    required property real lift
    required property bool lifted
    required property bool raised
    required property string hostId
    required property string workspaceId
    // The item that follows the pointer while a workspace, project or folder is dragged.
    property Item dragProxy: null
    signal clicked()
    // The chosen entry, and the line it belongs to (where a popover it asks for points).
    signal menuChosen(string subject, var entry, Item anchor)
    // The line's content, for popovers that point at it.
    readonly property Item anchor: line
    // Opens the row's menu under the line, as its keyboard and preview form.
    function openMenu() { return rowMenu.showUnder(row.sidebar.menu(row.index), line); }

    readonly property color secondary: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.6)
    readonly property color tertiary: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.35)
    readonly property real lineWidth: width - lineX - 14
    readonly property bool isGroup: kind === "group" || kind === "section"
    property bool dragging: false
    property bool memberDragging: false
    property string payload: ""
    property real pressY: 0

    width: ListView.view ? ListView.view.width : 290
    height: topGap + rowHeight + bottomPad
    // A dragged lane, and one settling into its slot, is drawn above the rows it passes.
    z: raised ? 2 : 0
    // How far the line is unfolded, from its top edge, as the list adds or removes it; a line on
    // its way out no longer answers to its identifier.
    property real fold: 1
    property bool leaving: false
    // Whether a line the list adds unfolds and fades in, or is there at once.
    property bool comesIn: false
    // The coming-in is the line's own, not the list's add transition: the list dropped that
    // transition half way when a second change came (a move, a displacement, another line),
    // and the line stayed half folded and faint. Whatever stops this one, the line ends whole.
    ParallelAnimation {
        id: coming
        NumberAnimation { target: row; property: "fold"; from: 0.5; to: 1; duration: 500; easing.type: Easing.OutCubic }
        NumberAnimation { target: row; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
        onStopped: row.endComing()
    }
    function endComing() {
        if (row.leaving) return;
        row.fold = 1;
        row.opacity = 1;
    }
    ListView.onAdd: if (row.comesIn) coming.restart()
    // A line that goes folds from where it is; its coming stops there.
    ListView.onRemove: if (coming.running) coming.stop()
    transform: [
        Scale { origin.y: 0; yScale: row.fold },
        Translate { y: row.lift }
    ]

    // The dragged lane's shadow; it fades out as the lane settles.
    SidebarBlockShadow {
        objectName: row.lifted ? "sidebar-lane-shadow" : ""
        visible: row.inBlock && opacity > 0
        opacity: row.lifted ? 1 : 0
        Behavior on opacity { enabled: !row.sidebar.lines.reduceMotion; NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
        x: block.x - blur
        width: block.width + 2 * blur
        y: block.y - above
        height: block.height + above + below
        blockStart: row.blockStart
        blockEnd: row.blockEnd
    }

    SidebarBlockSlice {
        id: block
        visible: row.inBlock
        x: row.lineX
        width: row.lineWidth
        y: row.blockStart ? row.topGap - 4 : 0
        height: row.height - y
        blockStart: row.blockStart
        blockEnd: row.blockEnd
        tint: row.blockTint === "" ? palette.text : row.blockTint
        tintOpacity: row.blockOpacity
        // A raised lane covers the rows it passes.
        backed: row.raised
    }

    SidebarTreeGuideView {
        visible: row.hasGuide || row.hasStem
        x: row.lineX + row.guideX
        y: row.blockStart ? row.topGap : 0
        height: row.rowHeight + (row.blockStart ? 0 : row.topGap)
        above: row.blockStart ? 0 : row.topGap
        ancestors: row.guideAncestors
        hasGuide: row.hasGuide
        isLast: row.guideIsLast
        hasStem: row.hasStem
    }

    Rectangle {
        objectName: row.selected ? "sidebar-selection" : ""
        visible: row.selected
        x: row.lineX + 6
        width: row.lineWidth - 12
        y: row.topGap
        height: row.rowHeight
        radius: 8
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.1)
    }

    Item {
        id: line
        objectName: row.leaving ? "" : row.identifier
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.description: row.kind === "item" ? row.accessibleValue : row.stateLabel
        Accessible.selected: row.selected
        x: row.lineX + row.contentX
        y: row.topGap
        width: row.lineWidth - row.contentX - 16
        height: row.rowHeight

        RowLayout {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: 4
            spacing: 8

            // The icon column.
            Item {
                Layout.preferredWidth: 20
                Layout.fillHeight: true
                PlainLabel {
                    anchors.centerIn: parent
                    visible: row.emoji !== ""
                    title: row.emoji
                    font.pixelSize: 16
                }
                Symbol {
                    objectName: row.identifier + "-symbol"
                    anchors.centerIn: parent
                    visible: row.emoji === "" && row.symbol !== "" && row.stateSymbol === ""
                    // A panel's own symbol when it is drawn, else the panels' fallback, as its chip shows it.
                    name: row.kind === "panel" ? Symbols.panelSymbol(row.symbol) : row.symbol
                    size: row.kind === "section" ? 15 : 14
                    color: row.symbolColor === "" ? row.secondary : row.symbolColor
                }
                StateIconView {
                    objectName: row.identifier + "-state"
                    anchors.centerIn: parent
                    visible: row.stateSymbol !== ""
                    symbol: row.stateSymbol
                    color: row.stateColor === "" ? row.secondary : row.stateColor
                    animated: row.stateAnimated
                    reduceMotion: row.sidebar.lines.reduceMotion
                    Accessible.name: row.stateLabel
                }
            }

            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                RowLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    PlainLabel {
                        objectName: row.identifier + "-title"
                        title: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: row.bold || row.kind === "section" ? Font.DemiBold : Font.Normal
                        font.pixelSize: row.kind === "section" ? 14 : 13
                        color: row.titleColor !== "" ? row.titleColor
                             : (row.isGroup || row.kind === "panel" || row.kind === "subagent") ? row.secondary : palette.text
                        Layout.fillWidth: row.kind !== "item" && row.kind !== "group"
                        Layout.maximumWidth: line.width - 60
                    }
                    // The badges are made only on the rows that show them: a screenful of rows
                    // is made at once when a host's list arrives, and most rows show none.
                    // A host with an update to install; a click opens its update settings.
                    Loader {
                        id: updateBadge
                        active: row.updateLabel !== ""
                        visible: active
                        sourceComponent: HostUpdateBadge {
                            label: row.updateLabel
                            Accessible.role: Accessible.Button
                        }
                    }
                    Loader {
                        active: row.pinned
                        visible: active
                        sourceComponent: Symbol {
                            objectName: "project-pin"
                            name: "pin.fill"
                            size: 10
                            color: row.tertiary
                            HoverLabel { text: "Pinned project" }
                        }
                    }
                    Loader {
                        active: row.hostBadge !== ""
                        visible: active
                        sourceComponent: Symbol {
                            objectName: "sidebar-group-host-" + row.hostBadge
                            name: "server.rack"
                            size: 11
                            color: row.tertiary
                            HoverLabel { text: row.hostBadge }
                        }
                    }
                    // A click opens the request (the row's click area hands it over).
                    Loader {
                        id: pullRequestBadge
                        active: row.pullRequestShown
                        visible: active
                        sourceComponent: Symbol {
                            objectName: "pullRequestBadge"
                            name: "arrow.triangle.branch"
                            size: 12
                            color: row.pullRequestColor === "" ? row.secondary : row.pullRequestColor
                            Accessible.role: row.pullRequestUrl !== "" ? Accessible.Button : Accessible.StaticText
                            Accessible.name: row.pullRequestLabel
                            HoverLabel { text: row.pullRequestLabel }
                        }
                    }
                    UnityBadge {
                        host: row.kind === "item" ? row.sidebar.hostOf(row.hostId) : null
                        workspaceId: row.kind === "item" ? row.workspaceId : ""
                    }
                    Loader {
                        active: row.roleBadge !== ""
                        visible: active
                        sourceComponent: OrchestratorRoleBadge {
                            summary: row.roleBadge
                            reduceMotion: row.sidebar.lines.reduceMotion
                        }
                    }
                    Loader {
                        active: row.crownCount > 0
                        visible: active
                        sourceComponent: Symbol {
                            objectName: "orchestrator-crown"
                            name: "crown.fill"
                            size: 12
                            color: "#ffab00"
                            Accessible.name: row.crownLabel
                            HoverLabel { text: row.crownLabel }
                        }
                    }
                    Loader {
                        active: row.trackedLabel !== ""
                        visible: active
                        sourceComponent: Symbol {
                            objectName: "tracked-badge"
                            name: "arrow.up.forward.square"
                            size: 12
                            color: row.secondary
                            Accessible.name: row.trackedLabel
                            HoverLabel { text: row.trackedLabel }
                        }
                    }
                    Item { Layout.fillWidth: row.kind === "item" || row.kind === "group" }
                }
                Loader {
                    active: row.detailProject !== "" || row.detailHost !== ""
                    visible: active
                    sourceComponent: RowLayout {
                        objectName: row.identifier + "-detail"
                        spacing: 3
                        PlainLabel { title: row.detailProject; visible: row.detailProject !== ""; font.pixelSize: 11; color: row.secondary; elide: Text.ElideRight }
                        Symbol { visible: row.detailPinned && row.detailProject !== ""; name: "pin.fill"; size: 9; color: row.tertiary }
                        PlainLabel {
                            visible: row.detailHost !== ""
                            title: (row.detailProject !== "" ? "\u00b7 " : "") + row.detailHost
                            font.pixelSize: 11
                            color: row.secondary
                        }
                    }
                }
            }

            Loader {
                active: row.foldable
                visible: active
                sourceComponent: ToolButton {
                    objectName: "tree-toggle-" + row.title
                    Accessible.name: row.foldLabel
                    implicitWidth: 20
                    implicitHeight: 20
                    padding: 0
                    onClicked: row.sidebar.toggleFold(row.index)
                    contentItem: Symbol {
                        name: "chevron.right"
                        size: 10
                        rotation: row.folded ? 0 : 90
                        color: row.tertiary
                    }
                }
            }
        }

        Rectangle {
            visible: row.kind === "section"
            anchors.bottom: parent.bottom
            width: parent.width - 20
            height: 1
            color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.15)
        }

        MouseArea {
            anchors.fill: parent
            anchors.rightMargin: row.foldable ? 24 : 0
            acceptedButtons: Qt.LeftButton
            // Once a drag has begun the list must not take it over to scroll.
            preventStealing: row.dragging || row.memberDragging
            onPressed: (mouse) => {
                row.pressY = mapToGlobal(mouse.x, mouse.y).y;
                row.dragging = false;
                row.memberDragging = false;
                row.payload = row.sidebar.dragPayload(row.index);
            }
            onPositionChanged: (mouse) => {
                var dy = mapToGlobal(mouse.x, mouse.y).y - row.pressY;
                if (!row.dragging && !row.memberDragging && Math.abs(dy) >= 3) {
                    if (row.sidebar.canDragLane(row.index)) {
                        row.dragging = true;
                    } else if (row.payload !== "" && row.dragProxy) {
                        row.memberDragging = true;
                        row.dragProxy.payload = row.payload;
                        row.dragProxy.title = row.title;
                        row.dragProxy.Drag.active = true;
                    }
                }
                if (row.dragging) row.sidebar.dragLane(row.index, dy);
                if (row.memberDragging) {
                    var p = mapToItem(row.dragProxy.parent, mouse.x, mouse.y);
                    row.dragProxy.x = p.x - 12;
                    row.dragProxy.y = p.y - row.dragProxy.height / 2;
                }
            }
            onReleased: {
                if (row.dragging) row.sidebar.dropLane();
                if (row.memberDragging) {
                    row.dragProxy.Drag.drop();
                    row.dragProxy.Drag.active = false;
                }
            }
            onClicked: (mouse) => {
                if (row.dragging || row.memberDragging) return;
                // The badges drawn under this area take their own clicks.
                if (updateBadge.item && updateBadge.contains(mapToItem(updateBadge, mouse.x, mouse.y))) {
                    row.sidebar.openHostUpdate(row.hostId);
                    return;
                }
                if (row.pullRequestUrl !== "" && pullRequestBadge.item
                        && pullRequestBadge.contains(mapToItem(pullRequestBadge, mouse.x, mouse.y))) {
                    row.sidebar.openPullRequest(row.index);
                    return;
                }
                row.sidebar.activate(row.index);
                row.clicked();
            }
        }

        // Workspaces dropped on a workspace go before it; members dropped on a group go into it.
        DropArea {
            objectName: row.identifier + "-drop"
            anchors.fill: parent
            keys: ["mossygecko-member"]
            onDropped: (drop) => { drop.accepted = row.sidebar.drop(row.index, [drop.source.payload]); }
        }

        ContextMenuArea {
            id: rowMenu
            entries: () => row.sidebar.menu(row.index)
            onChosen: (entry) => row.menuChosen(row.sidebar.lineSubject(row.index), entry, line)
        }
    }
}
