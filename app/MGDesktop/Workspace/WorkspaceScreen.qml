import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The detail of the main window for one workspace: its tabs flat above the new-chat composer,
// or in split panes. Every rule is in the screen model.
Item {
    id: screen
    objectName: "workspace-screen"
    required property AppModel appModel
    required property string hostId
    required property string workspaceId
    readonly property WorkspaceScreenModel model: screenModel
    readonly property TabDragProxy proxy: dragProxy
    implicitWidth: 1000
    implicitHeight: 700

    WorkspaceScreenModel {
        id: screenModel
        appModel: screen.appModel
        hostId: screen.hostId
        workspaceId: screen.workspaceId
        areaWidth: paneArea.width
        areaHeight: paneArea.height
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !screenModel.showsPanes

        PaneTabBar {
            objectName: "flat-tab-bar"
            dragProxy: screen.proxy
            screenModel: screen.model
            paneId: ""
            tabs: null
            showsArchived: screenModel.archivedCount > 0
            hasShortcuts: true
            Layout.fillWidth: true
        }
        WorkspacePanelRow {
            dragProxy: screen.proxy
            screenModel: screen.model
            paneId: ""
            Layout.fillWidth: true
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: screen.palette.mid }
        Item {
            objectName: "new-chat-composer-slot"
            Layout.fillWidth: true
            Layout.fillHeight: true
            NewChatComposer {
                anchors.fill: parent
                host: screenModel.host
                workspaceId: screen.workspaceId
                // The chat it started opens as this workspace's tab.
                onOpened: sessionId => screenModel.select("session:" + sessionId)
                onNewTerminal: screenModel.newTerminal()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        visible: screenModel.showsPanes
        contentWidth: Math.max(width, screenModel.minWidth)
        contentHeight: height
        clip: true
        interactive: false
        ScrollBar.horizontal: ScrollBar { policy: screenModel.minWidth > screen.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Item {
            id: paneArea
            objectName: "pane-tree"
            width: Math.max(screen.width, screenModel.minWidth)
            height: screen.height

            Repeater {
                model: screenModel.panes
                PaneView {
                    dragProxy: screen.proxy
                    screenModel: screen.model
                }
            }
            Repeater {
                model: screenModel.dividers
                Rectangle {
                    id: divider
                    required property string path
                    required property bool horizontal
                    required property real boxX
                    required property real boxY
                    required property real boxWidth
                    required property real boxHeight
                    x: boxX
                    y: boxY
                    width: boxWidth
                    height: boxHeight
                    objectName: "pane-divider-" + path
                    color: screen.palette.mid
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -3
                        cursorShape: divider.horizontal ? Qt.SplitHCursor : Qt.SplitVCursor
                        onPositionChanged: (mouse) => {
                            const p = mapToItem(paneArea, mouse.x, mouse.y);
                            screenModel.moveDivider(divider.path, divider.horizontal ? p.x : p.y);
                        }
                    }
                }
            }
        }
    }

    TabDragProxy {
        id: dragProxy
        screenModel: screen.model
    }

    ErrorAlert {
        objectName: "workspace-error-alert"
        anchors.centerIn: parent
        visible: screenModel.actionError !== ""
        message: screenModel.actionError
        onClosed: screenModel.actionError = ""
    }

    SheetDialog {
        id: deletePanelDialog
        defaultButton: confirmDeletePanel
        objectName: "delete-panel-dialog"
        title: screenModel.deletePanelTitle
        modal: true
        anchors.centerIn: parent
        visible: screenModel.panelToDelete !== ""
        PlainLabel { title: screenModel.deletePanelMessage }
        footer: DialogButtonBox {
            PlainButton {
                id: confirmDeletePanel
                objectName: "confirm-delete-panel"
                text: "Delete Panel"
                Accessible.name: text
                onClicked: {
                    screenModel.confirmDeletePanel();
                    deletePanelDialog.close();
                }
            }
            PlainButton {
                text: "Cancel"
                Accessible.name: text
                onClicked: deletePanelDialog.close()
            }
        }
        onClosed: screenModel.cancelDeletePanel()
    }
}
