import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// One pane of the pane tree: its tab bar over the content of the tab it shows, the drop target
// that splits it, the drop preview, and the border of the pane that holds the selected tab.
Item {
    id: pane
    required property TabDragProxy dragProxy
    required property WorkspaceScreenModel screenModel
    required property string paneId
    required property real boxX
    required property real boxY
    required property real boxWidth
    required property real boxHeight
    // The shown tab: {tab, kind, name, terminal, exists}.
    required property var shown
    required property bool isFocused
    required property bool showsArchived
    required property bool hasShortcuts
    required property string previewEdge
    required property QtObject tabs
    objectName: "pane-" + paneId
    x: boxX
    y: boxY
    width: boxWidth
    height: boxHeight
    Accessible.role: Accessible.Grouping

    PaneTabBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        dragProxy: pane.dragProxy
        screenModel: pane.screenModel
        paneId: pane.paneId
        tabs: pane.tabs
        showsArchived: pane.showsArchived
        hasShortcuts: pane.hasShortcuts
    }
    WorkspacePanelRow {
        id: panelRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        dragProxy: pane.dragProxy
        screenModel: pane.screenModel
        paneId: pane.paneId
    }
    Rectangle {
        id: rule
        anchors.top: panelRow.bottom
        width: parent.width
        height: 1
        color: pane.palette.mid
    }

    Item {
        id: contentArea
        objectName: "pane-content-" + pane.paneId
        anchors.top: rule.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        // One content per shown tab: another tab builds a fresh view.
        Repeater {
            model: pane.shown.exists ? [pane.shown] : []
            Loader {
                id: content
                required property var modelData
                width: contentArea.width
                height: contentArea.height
                sourceComponent: modelData.kind === "session" ? chat
                               : modelData.kind === "terminal" ? terminal
                               : modelData.name === "changes" ? changes
                               : modelData.name === "files" ? files
                               : modelData.name === "browser" ? browser
                               : agentPanel

                Component {
                    id: chat
                    ChatView {
                        host: pane.screenModel.host
                        sessionId: content.modelData.name
                        drafts: pane.screenModel.appModel ? pane.screenModel.appModel.drafts : null
                        reveal: pane.screenModel.appModel ? pane.screenModel.appModel.reveal : null
                        routes: ChatRoutes {
                            appModel: pane.screenModel.appModel
                            host: pane.screenModel.host
                            sessionId: content.modelData.name
                        }
                    }
                }
                Component {
                    id: terminal
                    TerminalTabView {
                        host: pane.screenModel.host
                        terminalId: content.modelData.terminal
                    }
                }
                Component {
                    id: changes
                    ChangesPanelView {
                        host: pane.screenModel.host
                        workspaceId: pane.screenModel.workspaceId
                    }
                }
                Component {
                    id: files
                    FilesPanelView {
                        host: pane.screenModel.host
                        workspaceId: pane.screenModel.workspaceId
                        revealedPath: pane.screenModel.revealedFile
                    }
                }
                Component {
                    id: browser
                    BrowserPanelView {
                        url: pane.screenModel.browserURL
                        onSave: (address) => pane.screenModel.saveBrowserURL(address)
                    }
                }
                Component {
                    id: agentPanel
                    Item {
                        AgentPanelView {
                            anchors.fill: parent
                            host: pane.screenModel.host
                            panelId: content.modelData.name
                            onOpenLink: (link) => pane.screenModel.openPanelLink(link)
                        }
                        // The panel's menu on a right click anywhere over it; other presses reach the panel.
                        ContextMenuArea {
                            objectName: "pane-panel-menu-" + pane.paneId
                            entries: () => pane.screenModel.panelContentMenu(content.modelData.name)
                            onChosen: (entry) => pane.screenModel.menuAction(content.modelData.tab, entry.id)
                        }
                    }
                }
            }
        }

        // A press anywhere in the content makes this the active pane, also on a text field, a
        // scroll area or a button that takes the press for itself: the handler only watches.
        Item {
            objectName: "pane-press-watch-" + pane.paneId
            anchors.fill: parent
            z: 100
            PointHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                onActiveChanged: if (active) pane.screenModel.focusPane(pane.paneId)
            }
        }

        DropArea {
            anchors.fill: parent
            keys: ["orvel.mossy.gecko.workspace-tab"]
            onEntered: (drag) => {
                if (!pane.screenModel.acceptsContentDrop(pane.paneId)) {
                    drag.accepted = false;
                    return;
                }
                pane.screenModel.hoverContent(pane.paneId, drag.x, drag.y, width, height);
            }
            onPositionChanged: (drag) => pane.screenModel.hoverContent(pane.paneId, drag.x, drag.y, width, height)
            onExited: pane.screenModel.exitTarget(pane.paneId, false)
            onDropped: (drop) => {
                drop.accepted = pane.screenModel.dropOnContent(pane.paneId, drop.x, drop.y, width, height);
            }
        }

        Rectangle {
            objectName: "pane-drop-preview"
            visible: pane.previewEdge !== ""
            Accessible.name: "Drop preview"
            readonly property bool sideways: pane.previewEdge === "left" || pane.previewEdge === "right"
            x: (pane.previewEdge === "right" ? contentArea.width / 2 : 0) + 6
            y: (pane.previewEdge === "bottom" ? contentArea.height / 2 : 0) + 6
            width: (sideways ? contentArea.width / 2 : contentArea.width) - 12
            height: (sideways ? contentArea.height : contentArea.height / 2) - 12
            radius: 10
            color: Qt.rgba(pane.palette.highlight.r, pane.palette.highlight.g, pane.palette.highlight.b, 0.18)
            border.width: 2
            border.color: Qt.rgba(pane.palette.highlight.r, pane.palette.highlight.g, pane.palette.highlight.b, 0.85)
        }
    }

    Rectangle {
        objectName: "pane-focus-border"
        anchors.fill: parent
        visible: pane.isFocused
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(pane.palette.highlight.r, pane.palette.highlight.g, pane.palette.highlight.b, 0.5)
    }
}
