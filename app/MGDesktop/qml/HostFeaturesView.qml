import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop 1.0

// One host's settings: its name, address and status, and the pairing code for a device.
ScrollView {
    id: view
    required property AppModel appModel
    property HostModel host
    property HostFeaturesModel model: HostFeaturesModel { host: view.host }
    clip: true

    ColumnLayout {
        width: view.availableWidth
        spacing: 10
        Label {
            objectName: "host-settings-title"
            text: view.model.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        GridLayout {
            columns: 2
            columnSpacing: 12
            Label { text: "Address"; opacity: 0.7 }
            Label { objectName: "host-settings-address"; text: view.model.address; wrapMode: Text.Wrap; Layout.fillWidth: true }
            Label { text: "Status"; opacity: 0.7 }
            Label { objectName: "host-settings-status"; text: view.model.status; wrapMode: Text.Wrap; Layout.fillWidth: true }
        }
        SettingRow {
            appModel: view.appModel
            setting: "pairDevice"
            Layout.fillWidth: true
            implicitHeight: pairHeader.implicitHeight
            Label { id: pairHeader; text: "Pair a device"; font.bold: true }
        }
        Button {
            objectName: "show-pairing-code-button"
            text: view.model.showCodeTitle
            enabled: view.model.isConnected
            onClicked: view.model.toggleCode()
        }
        BusyIndicator { visible: view.model.isLoadingCode; running: visible }
        Label {
            objectName: "pairing-code-error"
            visible: view.model.codeError !== ""
            text: view.model.codeError
            color: "red"
            font.pixelSize: 11
        }
        ColumnLayout {
            visible: view.model.inviteUrl !== ""
            spacing: 8
            TextEdit {
                objectName: "pairing-code-link"
                text: view.model.inviteUrl
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 11
                Layout.preferredWidth: 320
            }
            Label { objectName: "pairing-code-expiry"; text: view.model.inviteExpiry; font.pixelSize: 11; opacity: 0.7 }
        }
        Label {
            text: view.model.pairFooter
            wrapMode: Text.Wrap
            font.pixelSize: 11
            opacity: 0.7
            Layout.fillWidth: true
        }
    }
}
