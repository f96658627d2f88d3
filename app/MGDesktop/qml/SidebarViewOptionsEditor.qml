import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The sidebar's view options: grouping levels, the order of workspaces, the switches, and the
// saved views. Every edit is stored at once by the model.
Popup {
    id: root
    objectName: "view-options-editor"
    required property AppModel appModel
    modal: false
    padding: 12
    width: 340
    visible: root.appModel.sidebarPopover === "viewOptions"
    onClosed: root.appModel.sidebarPopover = ""

    SidebarViewOptions {
        id: options
        appModel: root.appModel
    }

    ScrollView {
        anchors.fill: parent
        implicitWidth: 316
        implicitHeight: Math.min(contentHeight, 620)
        clip: true
        ColumnLayout {
            width: root.availableWidth
            spacing: 8

            SettingRow {
                setting: "groupBy"
                flashing: root.appModel.settingFlash.current
                Label { text: "Group by"; font.weight: Font.DemiBold }
            }
            Repeater {
                model: options.levels
                delegate: RowLayout {
                    id: levelRow
                    required property var modelData
                    required property int index
                    objectName: "group-level-" + index
                    spacing: 4
                    ComboBox {
                        objectName: "group-level-key-" + levelRow.index
                        Accessible.name: "Group by"
                        model: options.keys
                        textRole: "title"
                        valueRole: "id"
                        currentIndex: levelRow.modelData.keyIndex
                        onActivated: options.setLevelKey(levelRow.modelData.id, currentValue)
                        Layout.fillWidth: true
                    }
                    ComboBox {
                        Accessible.name: "Order"
                        model: options.orders
                        textRole: "title"
                        valueRole: "id"
                        currentIndex: levelRow.modelData.orderIndex
                        onActivated: options.setLevelOrder(levelRow.modelData.id, currentValue)
                    }
                    ToolButton { text: "\u2191"; Accessible.name: "Move Up"; enabled: levelRow.modelData.canMoveUp; onClicked: options.moveLevel(levelRow.modelData.id, -1) }
                    ToolButton { text: "\u2193"; Accessible.name: "Move Down"; enabled: levelRow.modelData.canMoveDown; onClicked: options.moveLevel(levelRow.modelData.id, 1) }
                    ToolButton { text: "\u2212"; Accessible.name: "Remove Level"; onClicked: options.removeLevel(levelRow.modelData.id) }
                }
            }
            Button { objectName: "add-group-level"; text: "Add Level"; Accessible.name: text; onClicked: options.addLevel() }

            SettingRow {
                setting: "sortBy"
                flashing: root.appModel.settingFlash.current
                Label { text: "Sort workspaces by"; font.weight: Font.DemiBold }
            }
            ComboBox {
                objectName: "sort-workspaces"
                Accessible.name: "Sort workspaces by"
                Layout.fillWidth: true
                model: options.itemOrders
                textRole: "title"
                valueRole: "id"
                currentIndex: options.itemOrderIndex
                onActivated: options.itemOrder = currentValue
            }

            Repeater {
                model: options.switches
                delegate: SettingRow {
                    id: switchRow
                    required property var modelData
                    setting: switchRow.modelData.setting
                    flashing: root.appModel.settingFlash.current
                    Switch {
                        objectName: switchRow.modelData.id
                        text: switchRow.modelData.title
                        Accessible.name: switchRow.modelData.title
                        checked: switchRow.modelData.on
                        onToggled: options.setSwitch(switchRow.modelData.id, checked)
                    }
                }
            }

            SettingRow {
                setting: "savedViews"
                flashing: root.appModel.settingFlash.current
                Label { text: "Saved views"; font.weight: Font.DemiBold }
            }
            Repeater {
                model: options.savedViews
                delegate: RowLayout {
                    id: viewRow
                    required property var modelData
                    objectName: modelData.identifier
                    Button { text: viewRow.modelData.name; Accessible.name: text; flat: true; onClicked: options.applyView(viewRow.modelData.id); Layout.fillWidth: true }
                    ToolButton { text: "\u2212"; Accessible.name: "Remove View"; onClicked: options.removeView(viewRow.modelData.id) }
                }
            }
            RowLayout {
                TextField {
                    objectName: "new-view-name"
                    placeholderText: "View name"
                    Accessible.name: "View name"
                    text: options.newViewName
                    onTextEdited: options.newViewName = text
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "save-view"
                    text: "Save"
                    Accessible.name: text
                    enabled: options.canSave
                    onClicked: options.saveView()
                }
            }
        }
    }
}
