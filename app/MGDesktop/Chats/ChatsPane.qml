import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The Chats pane: when idle chats are archived.
Item {
    id: pane
    objectName: "settings-chats"
    required property AppModel appModel
    property ChatsSettingsModel model: ChatsSettingsModel { app: pane.appModel }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 8
        SettingRow {
            flashing: pane.appModel.settingFlash.current
            setting: "archiveAfter"
            Layout.fillWidth: true
            implicitHeight: archiveRow.implicitHeight
            RowLayout {
                id: archiveRow
                width: parent.width
                PlainLabel { title: "Archive Idle Chats"; Layout.fillWidth: true }
                PlainComboBox {
                    objectName: "archive-after-setting"
                    model: pane.model.options
                    textRole: "title"
                    currentIndex: pane.model.currentIndex
                    onActivated: (index) => pane.model.choose(index)
                }
            }
        }
        PlainLabel { text: pane.model.footer; opacity: 0.7; wrapMode: Text.Wrap; Layout.fillWidth: true }
        Item { Layout.fillHeight: true }
    }
}
