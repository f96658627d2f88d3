import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The clients paired with one host, this device first; the others are removed with one click.
// The rows show only while the host is connected.
ColumnLayout {
    id: section
    property alias host: devices.host
    property string header: devices.title
    property string flashing: ""
    objectName: "paired-devices-section"
    spacing: 8
    PairedDevicesModel { id: devices; objectName: "paired-devices-model" }
    SettingHeader { flashing: section.flashing; setting: "pairedDevices"; text: section.header; name: "paired-devices-header"; Layout.fillWidth: true }
    ColumnLayout {
        objectName: devices.identifier
        visible: devices.isConnected
        spacing: 8
        Layout.fillWidth: true
        Repeater {
            model: devices.rows
            delegate: RowLayout {
                id: deviceRow
                required property string publicKey
                required property string title
                required property string displayName
                required property string detail
                required property bool isThisDevice
                objectName: "device-row-" + displayName
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    PlainLabel { title: deviceRow.title; Layout.fillWidth: true }
                    PlainLabel { title: deviceRow.detail; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
                }
                SymbolButton {
                    objectName: "device-remove-" + deviceRow.displayName
                    visible: !deviceRow.isThisDevice
                    symbol: "trash"
                    symbolColor: "red"
                    flat: true
                    Accessible.name: "Remove " + deviceRow.title
                    onClicked: devices.revoke(deviceRow.publicKey)
                }
            }
        }
        HostSettingError { objectName: "paired-devices-error"; error: devices.error; Layout.fillWidth: true }
    }
    SettingFooter { text: devices.footer; Layout.fillWidth: true }
}
