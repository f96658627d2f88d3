import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The sidebar's view options, as one form: the saved views, the grouping levels, the order and
// filters of workspaces, what rows show, the folder kinds, the lanes shown, and a reset to the
// standard view. Every edit is stored at once by the model.
Popup {
    id: root
    objectName: "view-options-editor"
    required property AppModel appModel
    modal: false
    padding: 12
    width: 360
    visible: root.appModel.sidebarPopover === "viewOptions"
    onClosed: root.appModel.sidebarPopover = ""
    // The tallest the form may grow: the window less a margin.
    readonly property real maxHeight: (root.parent ? root.parent.height : 968) - 28

    SidebarViewOptions {
        id: options
        appModel: root.appModel
    }

    component SectionTitle: PlainLabel { font.weight: Font.DemiBold; Layout.topMargin: 6 }

    ScrollView {
        anchors.fill: parent
        implicitWidth: 336
        implicitHeight: Math.min(contentHeight, root.maxHeight - root.topPadding - root.bottomPadding, 940)
        clip: true
        ColumnLayout {
            width: root.availableWidth
            spacing: 8

            SettingRow {
                setting: "savedViews"
                flashing: root.appModel.settingFlash.current
                SectionTitle { text: "Saved views" }
            }
            Repeater {
                model: options.savedViews
                delegate: RowLayout {
                    id: viewRow
                    required property var modelData
                    Layout.fillWidth: true
                    PlainButton {
                        objectName: viewRow.modelData.identifier
                        text: viewRow.modelData.name
                        Accessible.name: text
                        flat: true
                        onClicked: options.applyView(viewRow.modelData.id)
                    }
                    Item { Layout.fillWidth: true }
                    SymbolButton {
                        symbol: "trash"
                        Accessible.name: "Delete"
                        flat: true
                        onClicked: options.removeView(viewRow.modelData.id)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                PlainTextField {
                    objectName: "new-view-name"
                    placeholderText: "Save current as\u2026"
                    Accessible.name: "Name"
                    text: options.newViewName
                    onTextEdited: options.newViewName = text
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: "save-view-button"
                    text: "Save"
                    Accessible.name: text
                    enabled: options.canSave
                    onClicked: options.saveView()
                }
            }

            SettingRow {
                setting: "groupBy"
                flashing: root.appModel.settingFlash.current
                SectionTitle { text: "Group by" }
            }
            // The levels, outermost first. Dragging a row's handle moves it to the row nearest
            // the pointer; the area lies over the rows so the drag outlives the rows it remakes.
            Item {
                id: levelsBox
                Layout.fillWidth: true
                implicitHeight: levelRows.implicitHeight

                ColumnLayout {
                    id: levelRows
                    width: parent.width
                    spacing: 4
                    Repeater {
                        id: levelRepeater
                        model: options.levels
                        delegate: Item {
                            id: levelRow
                            required property var modelData
                            required property int index
                            objectName: "group-level-" + index
                            opacity: levelRow.modelData.dragged ? 0.5 : 1
                            Layout.fillWidth: true
                            implicitHeight: levelContent.implicitHeight
                            RowLayout {
                                id: levelContent
                                anchors.fill: parent
                                spacing: 4
                                Symbol {
                                    id: handle
                                    objectName: "group-level-handle-" + levelRow.index
                                    Accessible.name: "Drag to Reorder"
                                    name: "line.3.horizontal"
                                    size: 13
                                    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.35)
                                }
                                PlainComboBox {
                                    objectName: "group-level-key-" + levelRow.index
                                    Accessible.name: "Level"
                                    model: options.keys
                                    textRole: "title"
                                    valueRole: "id"
                                    currentIndex: levelRow.modelData.keyIndex
                                    onActivated: options.setLevelKey(levelRow.modelData.id, currentValue)
                                    Layout.fillWidth: true
                                }
                                PlainComboBox {
                                    objectName: "group-level-order-" + levelRow.index
                                    Accessible.name: "Order"
                                    model: options.orders
                                    textRole: "title"
                                    valueRole: "id"
                                    currentIndex: levelRow.modelData.orderIndex
                                    onActivated: options.setLevelOrder(levelRow.modelData.id, currentValue)
                                }
                                SymbolButton {
                                    objectName: "group-level-remove-" + levelRow.index
                                    symbol: "minus.circle"
                                    Accessible.name: "Remove"
                                    flat: true
                                    onClicked: options.removeLevel(levelRow.modelData.id)
                                }
                            }
                            // The row's menu: Move Up, Move Down, Remove Level.
                            ContextMenuArea {
                                acceptedButtons: Qt.RightButton
                                entries: () => options.levelMenu(levelRow.modelData.id)
                                onChosen: (entry) => options.performOnLevel(levelRow.modelData.id, entry.id)
                            }
                        }
                    }
                }

                MouseArea {
                    id: levelDrag
                    anchors.fill: parent
                    preventStealing: true
                    property string level: ""
                    property real pressY: 0
                    property bool moving: false
                    // The handle column at each row's leading edge.
                    readonly property real handleWidth: 22
                    function levelAt(x, y) {
                        for (let i = 0; i < levelRepeater.count; ++i) {
                            const r = levelRepeater.itemAt(i);
                            const p = r ? levelDrag.mapToItem(r, x, y) : Qt.point(-1, -1);
                            if (p.x >= 0 && p.x <= handleWidth && p.y >= 0 && p.y <= r.height) return options.levels[i].id;
                        }
                        return "";
                    }
                    function centres() {
                        const out = [];
                        for (let i = 0; i < levelRepeater.count; ++i) {
                            const r = levelRepeater.itemAt(i);
                            out.push(r ? r.mapToItem(levelDrag, 0, r.height / 2).y : 0);
                        }
                        return out;
                    }
                    // Presses away from a handle go to the rows.
                    onPressed: (mouse) => {
                        level = levelAt(mouse.x, mouse.y);
                        if (level === "") { mouse.accepted = false; return; }
                        pressY = mouse.y;
                        moving = false;
                    }
                    onPositionChanged: (mouse) => {
                        if (!moving && Math.abs(mouse.y - pressY) < 3) return;
                        moving = true;
                        options.dragLevel(level, mouse.y, centres());
                    }
                    onReleased: options.endLevelDrag()
                    onCanceled: options.endLevelDrag()
                }
            }
            SymbolButton {
                objectName: "add-group-level"
                text: "Add Level"
                symbol: "plus"
                flat: true
                onClicked: options.addLevel()
            }

            // Workspaces (the order first), what rows show, folder kinds, and the lanes shown.
            Repeater {
                model: options.sections
                delegate: ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 6
                    SettingRow {
                        setting: section.modelData.setting
                        flashing: section.modelData.setting === "" ? "" : root.appModel.settingFlash.current
                        SectionTitle { text: section.modelData.title }
                    }
                    SettingRow {
                        visible: section.modelData.sortPicker
                        setting: "sortBy"
                        flashing: root.appModel.settingFlash.current
                        Layout.fillWidth: true
                        RowLayout {
                            width: parent.width
                            PlainLabel { title: "Sort by" }
                            PlainComboBox {
                                objectName: "sort-workspaces"
                                Accessible.name: "Sort by"
                                model: options.itemOrders
                                textRole: "title"
                                valueRole: "id"
                                currentIndex: options.itemOrderIndex
                                onActivated: options.itemOrder = currentValue
                                Layout.fillWidth: true
                            }
                        }
                    }
                    Repeater {
                        model: section.modelData.switches
                        delegate: SettingRow {
                            id: switchRow
                            required property var modelData
                            setting: switchRow.modelData.setting
                            flashing: root.appModel.settingFlash.current
                            PlainSwitch {
                                objectName: switchRow.modelData.objectName
                                text: switchRow.modelData.title
                                Accessible.name: switchRow.modelData.title
                                checked: switchRow.modelData.on
                                onToggled: options.setSwitch(switchRow.modelData.id, checked)
                            }
                        }
                    }
                }
            }

            PlainButton {
                objectName: "reset-view-options"
                text: "Reset to Default"
                Accessible.name: text
                Layout.topMargin: 6
                onClicked: options.resetToDefault()
            }
        }
    }
}
