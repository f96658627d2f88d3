import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The Permissions pane of the settings window.
Item {
    id: pane
    objectName: "settings-permissions"
    required property AppModel appModel

    PermissionsWatcher { model: pane.appModel.permissions; active: pane.visible }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        SettingRow {
            flashing: pane.appModel.settingFlash.current
            setting: "permissions"
            Layout.fillWidth: true
            PlainLabel { title: "Permissions"; font.bold: true }
        }
        PermissionsChecklist { model: pane.appModel.permissions; Layout.fillWidth: true }
        PlainLabel {
            text: "Agents' tools run under mossy.gecko and use these permissions."
            opacity: 0.7
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
