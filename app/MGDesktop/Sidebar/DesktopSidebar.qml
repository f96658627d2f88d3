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
    signal newWorkspaceRequested(string hostId, string projectId)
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
        sequence: AppShortcuts.sequence("search")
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
            // The search field: its symbol, the text, and the shortcut's keys while it is empty,
            // else a button that empties it.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 28
                radius: 8
                color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
                border.color: searchField.activeFocus ? palette.highlight : "transparent"
                HoverLabel { text: sideModel.searchHelp }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 6
                    Symbol { name: "magnifyingglass"; size: 13; color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.6) }
                    PlainTextField {
                        id: searchField
                        objectName: "sidebar-search-field"
                        Layout.fillWidth: true
                        background: null
                        leftPadding: 0
                        rightPadding: 0
                        placeholderText: sideModel.searchPlaceholder
                        Accessible.name: sideModel.searchPrompt
                        text: sideModel.search ? sideModel.search.query : ""
                        onTextEdited: sideModel.search.query = text
                        Keys.onUpPressed: sideModel.search.moveHighlight(-1)
                        Keys.onDownPressed: sideModel.search.moveHighlight(1)
                        Keys.onReturnPressed: {
                            sideModel.openHighlighted();
                            KeysHome.leave(searchField);
                        }
                        Keys.onEscapePressed: sideModel.search.clear()
                    }
                    ShortcutHint {
                        objectName: "sidebar-search-shortcut"
                        shortcut: "search"
                        visible: searchField.text === ""
                    }
                    ToolButton {
                        objectName: "sidebar-search-clear"
                        visible: searchField.text !== ""
                        Accessible.name: sideModel.clearTitle
                        implicitWidth: 18
                        implicitHeight: 18
                        padding: 0
                        contentItem: Symbol { name: "xmark.circle.fill"; size: 13; color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.5) }
                        onClicked: sideModel.search.clear()
                    }
                }
            }
            ToolButton {
                objectName: "add-project-button"
                Accessible.name: "Add Project"
                HoverLabel { text: "Add Project" }
                contentItem: Symbol { name: "folder.badge.plus"; size: 16; color: palette.buttonText }
                onClicked: root.addProjectRequested()
            }
            ToolButton {
                objectName: "new-workspace-button"
                Accessible.name: "New Workspace"
                HoverLabel { text: "New Workspace" }
                enabled: sideModel.canAddWorkspace
                contentItem: Symbol { name: "plus"; size: 16; color: palette.buttonText; opacity: parent.enabled ? 1 : 0.4 }
                onClicked: root.newWorkspaceRequested(root.appModel.selectionHostId, root.appModel.selectionProjectId)
            }
            ToolButton {
                objectName: "view-options-button"
                Accessible.name: "View Options"
                HoverLabel { text: "View Options" }
                contentItem: Symbol { name: "line.3.horizontal.decrease"; size: 16; color: palette.buttonText }
                onClicked: root.appModel.sidebarPopover = "viewOptions"
            }
        }

        // The section buttons, in the first of their forms that fits the width: each form's row
        // is measured unseen, the chosen one is shown.
        Item {
            id: sectionRow
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            implicitHeight: 28
            readonly property var widths: {
                var out = new Array(measures.count);
                for (var i = 0; i < measures.count; ++i) out[i] = measures.itemAt(i) ? measures.itemAt(i).implicitWidth : 0;
                return out;
            }
            readonly property var layout: sideModel.sectionLayouts[sideModel.fittingSectionLayout(widths, width)]
            Item {
                width: 0
                height: 0
                clip: true
                Repeater {
                    id: measures
                    model: sideModel.sectionLayouts
                    delegate: RowLayout {
                        id: measureRow
                        required property var modelData
                        spacing: 4
                        // Told only of what changes a button's width.
                        Repeater {
                            model: sideModel.sectionMeasures
                            delegate: SidebarSectionButton { layout: measureRow.modelData; measuring: true }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "sidebar-sections"
                anchors.fill: parent
                spacing: 4
                Repeater {
                    model: sideModel.sections
                    delegate: SidebarSectionButton {
                        sidebar: sideModel
                        layout: sectionRow.layout
                        Layout.fillWidth: true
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
                // Clicked, a row shows its screen and the list keeps the arrows: the letters
                // typed here go on to where that screen types.
                readonly property bool typesHome: true
                anchors.fill: parent
                visible: !(sideModel.search && sideModel.search.isActive)
                clip: true
                focus: true
                boundsBehavior: Flickable.StopAtBounds
                model: sideModel.lines
                ScrollBar.vertical: ScrollBar {}
                Keys.onUpPressed: (event) => { event.accepted = sideModel.moveSelection(-1); if (event.accepted) root.revealSelection(); }
                Keys.onDownPressed: (event) => { event.accepted = sideModel.moveSelection(1); if (event.accepted) root.revealSelection(); }
                // The menu key, or Shift+F10, opens the selected workspace's menu under its row.
                Keys.onPressed: (event) => {
                    const asks = event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier);
                    if (!asks || sideModel.lines.selectedItemId === "") return;
                    var row = root.rowOf("line:item:" + sideModel.lines.selectedItemId);
                    if (row) row.openMenu();
                    event.accepted = row !== null;
                }
                // A line's unfolding and fading in are its own (the row runs them): here only
                // its place moves.
                displaced: Transition {
                    NumberAnimation { properties: "y"; duration: 250; easing.type: Easing.OutCubic }
                }
                move: Transition {
                    NumberAnimation { properties: "y"; duration: 250; easing.type: Easing.OutCubic }
                }
                // The first lines the list gets come at once; later ones unfold and fade in
                // (the row does it); one that goes folds up towards its top edge, quickly,
                // whatever brought the change.
                property bool filled: false
                // The sidebar opens scrolled to the selected workspace.
                Timer {
                    interval: 0
                    running: lanes.count > 0 && !lanes.filled
                    onTriggered: {
                        lanes.filled = true;
                        root.revealSelection();
                    }
                }
                remove: Transition {
                    PropertyAction { property: "leaving"; value: true }
                    NumberAnimation { property: "fold"; to: 0.2; duration: 150; easing.type: Easing.OutQuad }
                    NumberAnimation { property: "opacity"; to: 0; duration: 150; easing.type: Easing.OutQuad }
                }
                delegate: SidebarLineRow {
                    sidebar: sideModel
                    comesIn: lanes.filled && !sideModel.lines.reduceMotion
                    dragProxy: memberDrag
                    onClicked: lanes.forceActiveFocus()
                    onMenuChosen: (subject, entry, anchor) => root.menuChosen(subject, entry, anchor)
                }
            }

            ColumnLayout {
                objectName: "sidebar-empty"
                anchors.centerIn: parent
                visible: lanes.visible && sideModel.lines.isEmpty
                spacing: 6
                Symbol { name: sideModel.lines.emptySymbol; size: 28; color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.4); Layout.alignment: Qt.AlignHCenter }
                PlainLabel { title: sideModel.lines.emptyTitle; font.pixelSize: 15; font.weight: Font.DemiBold; Layout.alignment: Qt.AlignHCenter }
                PlainLabel { title: sideModel.lines.emptyDescription; opacity: 0.6; Layout.alignment: Qt.AlignHCenter }
            }

            SearchResultsView {
                id: results
                objectName: "sidebar-search-results"
                anchors.fill: parent
                visible: sideModel.search !== null && sideModel.search.isActive
                search: sideModel.search
                onResultClicked: (resultId) => {
                    sideModel.selectResult(resultId, true);
                    KeysHome.leave(searchField);
                }
                menuEntries: (subject) => sideModel.menuOf(subject)
                onMenuChosen: (subject, entry, anchor) => root.menuChosen(subject, entry, anchor)
            }

            PlainLabel {
                objectName: "sidebar-search-empty"
                anchors.centerIn: parent
                visible: results.visible && !sideModel.search.hasSections
                title: sideModel.search ? sideModel.search.noResultsText : ""
                opacity: 0.6
            }
        }

        // The hosts that are not connected: a spinner while connecting, a red dot once failed.
        Rectangle {
            objectName: "host-status-bar"
            visible: sideModel.unhealthyHosts.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            implicitHeight: statusLines.implicitHeight + 12
            radius: 8
            color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
            Accessible.role: Accessible.Grouping
            Accessible.name: "Host status"
            ColumnLayout {
                id: statusLines
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 4
                Repeater {
                    model: sideModel.unhealthyHosts
                    delegate: RowLayout {
                        required property var modelData
                        objectName: "host-status-" + modelData.id
                        Accessible.name: modelData.notice
                        spacing: 6
                        Item {
                            implicitWidth: 12
                            implicitHeight: 12
                            Rectangle {
                                anchors.centerIn: parent
                                visible: modelData.failed
                                width: 7
                                height: 7
                                radius: 3.5
                                color: "#ff3b30"
                            }
                            Spinner {
                                anchors.centerIn: parent
                                visible: !modelData.failed
                                running: visible
                                width: 12
                                height: 12
                                padding: 0
                            }
                        }
                        PlainLabel {
                            title: modelData.notice
                            font.pixelSize: 11
                            opacity: 0.6
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            HoverLabel { text: modelData.help }
                        }
                    }
                }
            }
        }
    }

    // What follows the pointer while a workspace, project or folder is dragged onto a row.
    Rectangle {
        id: memberDrag
        objectName: "sidebar-member-drag"
        property string payload: ""
        property string title: ""
        visible: Drag.active
        z: 10
        width: Math.min(220, dragLabel.implicitWidth + 20)
        height: 24
        radius: 6
        color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.85)
        Drag.keys: ["mossygecko-member"]
        Drag.hotSpot.x: 12
        Drag.hotSpot.y: 12
        PlainLabel { id: dragLabel; anchors.centerIn: parent; title: memberDrag.title; color: palette.highlightedText; elide: Text.ElideRight; width: parent.width - 12 }
    }

    // Just outside the sidebar's trailing edge, from the top down.
    SidebarViewOptionsEditor {
        appModel: root.appModel
        x: root.width + 1
        y: 8
    }

    // A chosen menu entry runs at once, or after its prompt or the emoji picker answered; the
    // picker points at the row or heading whose menu it came from.
    function menuChosen(subject, entry, anchor) {
        var kind = entry.prompt ? entry.prompt.kind : "";
        if (kind === "name" || kind === "confirm") prompt.ask(subject, entry);
        else if (kind === "emoji") emojiPopup.openFor(subject, anchor || root.rowOf(subject));
        else sideModel.perform(subject, entry.id, "");
    }
    // The selected workspace's row scrolled into view, when it has one.
    function revealSelection() {
        if (sideModel.lines.selectedItemId === "") return;
        var index = sideModel.lines.indexOf("item:" + sideModel.lines.selectedItemId);
        if (index >= 0) lanes.positionViewAtIndex(index, ListView.Contain);
    }
    // The shown row of a "line:" subject, scrolled into view; null for other subjects.
    function rowOf(subject) {
        if (!subject.startsWith("line:")) return null;
        var index = sideModel.lines.indexOf(subject.substring(5));
        if (index < 0) return null;
        lanes.positionViewAtIndex(index, ListView.Contain);
        return lanes.itemAtIndex(index);
    }
    // Previews name a menu or the emoji picker to show through the app model's popover.
    Connections {
        target: root.appModel
        function onSidebarPopoverChanged() { root.showPopover(root.appModel.sidebarPopover); }
    }
    Component.onCompleted: root.showPopover(root.appModel.sidebarPopover)
    function showPopover(name) {
        sideModel.lines.refresh();
        var row = root.rowOf(name.substring(name.indexOf(":") + 1));
        if (name.startsWith("emoji:")) emojiPopup.openFor(name.substring(6), row ? row.anchor : null);
        else if (name.startsWith("menu:") && row) row.openMenu();
        else if (name.startsWith("menu:")) previewMenu.show(sideModel.menuOf(name.substring(5)));
        else if (name.startsWith("cloneFolders:")) sideModel.perform(name.substring(13), "cloneFolders", "");
        else if (name.startsWith("orchestratorRole:")) sideModel.perform(name.substring(17), "editOrchestrator", "");
    }
    ContextMenuArea {
        id: previewMenu
        enabled: false
        onChosen: (entry) => root.menuChosen("", entry)
    }

    CloneFoldersSheet {
        sidebar: sideModel
        parent: Overlay.overlay
        anchors.centerIn: parent
    }

    OrchestratorRoleSheet {
        sidebar: sideModel
        parent: Overlay.overlay
        anchors.centerIn: parent
    }

    SidebarPrompt {
        id: prompt
        sidebar: sideModel
        parent: Overlay.overlay
        anchors.centerIn: parent
    }

    // Beside the row it belongs to, pointing at it, inside the window.
    Popup {
        id: emojiPopup
        objectName: "emoji-picker-popover"
        property string subject: ""
        property real arrowY: height / 2
        property bool arrowShown: false
        parent: Overlay.overlay
        padding: 12
        width: 364
        height: 404
        function openFor(subject, anchor) {
            emojiPopup.subject = subject;
            var item = anchor || root;
            var p = item.mapToItem(null, 0, 0);
            var win = root.Window.window;
            var rect = Qt.rect(p.x, p.y, anchor ? item.width : root.width, anchor ? item.height : 40);
            var at = PopupPlacer.beside(rect, Qt.size(width, height), Qt.rect(0, 0, win ? win.width : 1600, win ? win.height : 1000));
            emojiPopup.x = at.x;
            emojiPopup.y = at.y;
            emojiPopup.arrowShown = at.x >= rect.x + rect.width;
            emojiPopup.arrowY = Math.max(16, Math.min(height - 16, rect.y + rect.height / 2 - at.y));
            emojiPopup.open();
        }
        background: Rectangle {
            color: palette.window
            border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.2)
            radius: 10
            // The arrow on the side of the row, behind the body so that only its tip shows.
            Rectangle {
                visible: emojiPopup.arrowShown
                z: -1
                width: 14
                height: 14
                rotation: 45
                x: -7
                y: emojiPopup.arrowY - 7
                color: parent.color
                border.color: parent.border.color
            }
        }
        onAboutToShow: picker.reset()
        onOpened: picker.focusSearch()
        onClosed: if (root.appModel.sidebarPopover.startsWith("emoji:")) root.appModel.sidebarPopover = ""
        ProjectEmojiPicker {
            id: picker
            anchors.fill: parent
            currentEmoji: emojiPopup.visible ? sideModel.emojiOf(emojiPopup.subject) : ""
            // The popover closes at once; the host's answer arrives later.
            onChosen: (kind, emoji) => {
                sideModel.chooseEmoji(emojiPopup.subject, kind, emoji);
                emojiPopup.close();
            }
        }
    }
}
