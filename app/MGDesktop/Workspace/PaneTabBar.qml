import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The tab bar of one pane (or of no pane: the flat bar): its chips in a sideways scrolling
// strip, the new-tab menu, the archived chats, and the drop target that moves a dragged tab in.
Item {
    id: bar
    objectName: paneId === "" ? "pane-tab-bar" : "pane-tab-bar-" + paneId
    required property TabDragProxy dragProxy
    required property WorkspaceScreenModel screenModel
    required property string paneId
    required property QtObject tabs
    required property bool showsArchived
    required property bool hasShortcuts
    implicitHeight: 44
    Accessible.name: "Tab bar"

    // The chips' middles in tab order, in the bar's coordinates.
    function midpoints() {
        const out = [];
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            out.push(chip ? chip.mapToItem(bar, chip.width / 2, 0).x : -1);
        }
        return out;
    }

    // Keeps the selected chip in view, wholly inside the strip: also when the strip narrows (the
    // archived chats' button coming) or chips before it grow, which left it cut off under the
    // button. Once the row has placed its chips.
    function revealSelected() {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            if (chip && chip.isSelected) scroll.reveal(chip.x, chip.width);
        }
    }

    // After the row has placed its chips: a change of width or place comes before that.
    Timer {
        id: revealLater
        interval: 0
        onTriggered: bar.revealSelected()
    }

    TabStripScrollModel {
        id: scroll
        margin: 12
        containerWidth: strip.width
        contentWidth: row.implicitWidth
        onGeometryChanged: if (strip.contentX !== offset) strip.contentX = offset
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: strip
            Layout.fillWidth: true
            Layout.fillHeight: true
            interactive: false
            clip: true
            leftMargin: scroll.margin
            rightMargin: scroll.margin
            contentWidth: row.implicitWidth
            contentHeight: height
            onContentXChanged: scroll.reportOffset(contentX)
            onWidthChanged: revealLater.restart()

            Row {
                id: row
                spacing: 6
                height: strip.height
                Repeater {
                    id: chips
                    model: bar.tabs
                    WorkspaceTabChip {
                        dragProxy: bar.dragProxy
                        screenModel: bar.screenModel
                        paneId: bar.paneId
                        anchors.verticalCenter: parent.verticalCenter
                        onIsSelectedChanged: if (isSelected) revealLater.restart()
                        onXChanged: if (isSelected) revealLater.restart()
                        onWidthChanged: if (isSelected) revealLater.restart()
                        Component.onCompleted: if (isSelected) revealLater.restart()
                    }
                }
                NewTabMenuButton {
                    screenModel: bar.screenModel
                    paneId: bar.paneId
                    hasShortcuts: bar.hasShortcuts
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            // Chips fade out towards an end beyond which more of them lie.
            Rectangle {
                visible: scroll.fadesLeading
                x: strip.contentX
                width: 24
                height: strip.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: bar.palette.window }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Rectangle {
                visible: scroll.fadesTrailing
                x: strip.contentX + strip.width - width
                width: 24
                height: strip.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: bar.palette.window }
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

        ArchivedChatsButton {
            visible: bar.showsArchived
            chats: bar.screenModel.archived
            title: bar.screenModel.archivedTitle
            onOpenChat: (sessionId) => bar.screenModel.openArchived(sessionId)
            onRemoveChat: (sessionId) => bar.screenModel.removeArchived(sessionId)
            Layout.rightMargin: 12
        }
    }

    DropArea {
        anchors.fill: parent
        enabled: bar.paneId !== ""
        keys: ["orvel.mossy.gecko.workspace-tab"]
        onPositionChanged: (drag) => bar.screenModel.hoverTabBar(bar.paneId, bar.midpoints(), drag.x)
        onEntered: (drag) => bar.screenModel.hoverTabBar(bar.paneId, bar.midpoints(), drag.x)
        onExited: bar.screenModel.exitTarget(bar.paneId, true)
        onDropped: (drop) => {
            drop.accepted = bar.screenModel.dropOnTabBar(bar.paneId, bar.midpoints(), drop.x);
        }
    }
}
