import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The main window's left column: the search field, the section buttons, the workspace lanes
// (or the search results while a search is active) and the hosts that are not connected.
Item {
    id: root
    objectName: "desktop-sidebar"
    required property AppModel appModel
    signal addProjectRequested()
    signal newWorkspaceRequested(string hostId)
    implicitWidth: 290
    implicitHeight: 800
    Accessible.name: "Sidebar"

    DesktopSidebarModel {
        id: sideModel
        appModel: root.appModel
    }
    readonly property DesktopSidebarModel model: sideModel
    Binding { target: sideModel.lines; property: "dark"; value: palette.window.hslLightness < 0.5 }

    Shortcut {
        sequence: sideModel.searchShortcut
        onActivated: searchField.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            spacing: 4
            TextField {
                id: searchField
                objectName: "sidebar-search-field"
                Layout.fillWidth: true
                placeholderText: sideModel.searchPrompt + " (" + sideModel.searchShortcut + ")"
                Accessible.name: sideModel.searchPrompt
                text: sideModel.search ? sideModel.search.query : ""
                onTextEdited: sideModel.search.query = text
                Keys.onUpPressed: sideModel.search.moveHighlight(-1)
                Keys.onDownPressed: sideModel.search.moveHighlight(1)
                Keys.onReturnPressed: sideModel.openHighlighted()
                Keys.onEscapePressed: sideModel.search.clear()
            }
            ToolButton {
                objectName: "add-project-button"
                Accessible.name: "Add Project"
                ToolTip.text: "Add Project"
                ToolTip.visible: hovered
                contentItem: Symbol { name: "folder.badge.plus"; size: 16; color: palette.buttonText }
                onClicked: root.addProjectRequested()
            }
            ToolButton {
                objectName: "new-workspace-button"
                Accessible.name: "New Workspace"
                ToolTip.text: "New Workspace"
                ToolTip.visible: hovered
                enabled: sideModel.canAddWorkspace
                contentItem: Symbol { name: "plus"; size: 16; color: palette.buttonText; opacity: parent.enabled ? 1 : 0.4 }
                onClicked: root.newWorkspaceRequested(root.appModel.selectionHostId)
            }
            ToolButton {
                objectName: "view-options-button"
                Accessible.name: "View Options"
                ToolTip.text: "View Options"
                ToolTip.visible: hovered
                contentItem: Symbol { name: "line.3.horizontal.decrease"; size: 16; color: palette.buttonText }
                onClicked: root.appModel.sidebarPopover = "viewOptions"
            }
        }

        // The section buttons.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            spacing: 4
            Repeater {
                model: sideModel.sections
                delegate: Button {
                    required property var modelData
                    objectName: "section-" + modelData.id
                    Layout.fillWidth: true
                    flat: !modelData.selected
                    highlighted: modelData.selected
                    Accessible.name: modelData.title
                    ToolTip.text: modelData.help
                    ToolTip.visible: hovered
                    onClicked: sideModel.showSection(modelData.id)
                    contentItem: RowLayout {
                        spacing: 4
                        Symbol { name: modelData.symbol; size: 15; color: palette.buttonText; Layout.alignment: Qt.AlignHCenter }
                        Rectangle {
                            objectName: "section-" + modelData.id + "-badge"
                            visible: modelData.badge !== ""
                            radius: height / 2
                            color: "#ff3b30"
                            implicitWidth: Math.max(16, modelData.badge.length * 7 + 8)
                            implicitHeight: 16
                            Label { anchors.centerIn: parent; text: modelData.badge; color: "white"; font.pixelSize: 10; font.weight: Font.DemiBold }
                        }
                    }
                }
            }
        }

        // The lanes, or the search results.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: lanes
                objectName: "sidebar-lanes"
                anchors.fill: parent
                visible: !(sideModel.search && sideModel.search.isActive)
                clip: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds
                model: sideModel.lines
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: (event) => { event.accepted = sideModel.moveSelection(-1); }
                Keys.onDownPressed: (event) => { event.accepted = sideModel.moveSelection(1); }
                displaced: Transition { NumberAnimation { properties: "y"; duration: 250; easing.type: Easing.OutCubic } }
                delegate: SidebarLineRow {
                    sidebar: sideModel
                    onClicked: lanes.forceActiveFocus()
                    onConfirmRequested: (index, action, question) => {
                        confirm.row = index;
                        confirm.action = action;
                        confirmText.text = question;
                        confirm.open();
                    }
                }
            }

            ColumnLayout {
                objectName: "sidebar-empty"
                anchors.centerIn: parent
                visible: lanes.visible && sideModel.lines.isEmpty
                spacing: 6
                Symbol { name: sideModel.lines.emptySymbol; size: 28; color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.4); Layout.alignment: Qt.AlignHCenter }
                Label { text: sideModel.lines.emptyTitle; font.pixelSize: 15; font.weight: Font.DemiBold; Layout.alignment: Qt.AlignHCenter }
                Label { text: sideModel.lines.emptyDescription; opacity: 0.6; Layout.alignment: Qt.AlignHCenter }
            }

            SearchResultsView {
                id: results
                objectName: "sidebar-search-results"
                anchors.fill: parent
                visible: sideModel.search !== null && sideModel.search.isActive
                search: sideModel.search
                onResultClicked: (resultId) => sideModel.selectResult(resultId, true)
            }

            Label {
                objectName: "sidebar-search-empty"
                anchors.centerIn: parent
                visible: results.visible && !sideModel.search.hasSections
                text: sideModel.search ? sideModel.search.noResultsText : ""
                opacity: 0.6
            }
        }

        // The hosts that are not connected.
        ColumnLayout {
            objectName: "host-status-bar"
            visible: sideModel.unhealthyHosts.length > 0
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 4
            Repeater {
                model: sideModel.unhealthyHosts
                delegate: RowLayout {
                    required property var modelData
                    objectName: "host-status-" + modelData.id
                    spacing: 6
                    Symbol { name: "exclamationmark.triangle.fill"; size: 13; color: "#ff9500" }
                    Label { text: modelData.name; font.weight: Font.DemiBold; elide: Text.ElideRight }
                    Label { text: modelData.status; opacity: 0.6; elide: Text.ElideRight; Layout.fillWidth: true }
                }
            }
        }
    }

    SidebarViewOptionsEditor {
        appModel: root.appModel
        x: root.width - 24
        y: 40
    }

    Dialog {
        id: confirm
        objectName: "sidebar-confirm"
        property int row: -1
        property string action: ""
        title: "Delete Folder"
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label { id: confirmText; wrapMode: Text.Wrap; width: 300 }
        onAccepted: sideModel.trigger(confirm.row, confirm.action)
    }
}
