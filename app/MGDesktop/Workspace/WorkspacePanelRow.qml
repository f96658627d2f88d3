import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// The strip of agent-panel chips under a tab bar: the panels of the chat in front, then those of
// its workspace and project, that no pane holds. A click opens the panel as a tab of the row's
// pane; a panel dragged out of a pane and dropped here leaves the panes.
HeightRevealedRow {
    id: strip
    required property TabDragProxy dragProxy
    required property WorkspaceScreenModel screenModel
    required property string paneId
    readonly property WorkspacePanelRowModel row: screenModel.panelRow
    isShown: row.shows && row.paneId === paneId

    Item {
        objectName: "panel-row"
        Accessible.role: Accessible.Grouping
        Accessible.name: "Panels"
        width: strip.width
        implicitHeight: Math.max(28, groups.implicitHeight) + 8

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            anchors.bottomMargin: 4
            radius: 10
            color: strip.row.isTargeted ? Qt.rgba(strip.palette.highlight.r, strip.palette.highlight.g, strip.palette.highlight.b, 0.12)
                                        : "transparent"
        }

        TabStripScrollModel {
            id: scroll
            margin: 12
            containerWidth: flick.width
            contentWidth: groups.implicitWidth
            onGeometryChanged: if (flick.contentX !== offset) flick.contentX = offset
        }

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.bottomMargin: 8
            interactive: false
            clip: true
            leftMargin: scroll.margin
            rightMargin: scroll.margin
            contentWidth: groups.implicitWidth
            contentHeight: height
            onContentXChanged: scroll.reportOffset(contentX)

            PanelRowGroups {
                id: groups
                height: flick.height
                // Only the row that shows holds chips: every tab bar has a row, one shows.
                chatPanels: strip.visible ? strip.row.chatChips : []
                projectPanels: strip.visible ? strip.row.projectChips : []
                chip: WorkspaceTabChip {
                    dragProxy: strip.dragProxy
                    screenModel: strip.screenModel
                    paneId: strip.paneId
                    inPanelRow: true
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: (wheel) => {
                    const precise = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0;
                    const dx = precise ? wheel.pixelDelta.x : wheel.angleDelta.x / 120;
                    const dy = precise ? wheel.pixelDelta.y : wheel.angleDelta.y / 120;
                    wheel.accepted = scroll.wheel(dx, dy, precise);
                }
            }
        }

        DropArea {
            objectName: "panel-row-drop"
            anchors.fill: parent
            keys: ["orvel.mossy.gecko.workspace-tab"]
            onEntered: (drag) => {
                strip.row.enter();
                if (!strip.row.isTargeted) drag.accepted = false;
            }
            onExited: strip.row.exit()
            onDropped: (drop) => {
                drop.accepted = strip.screenModel.dropOnPanelRow();
            }
        }
    }
}
