import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One host's settings: its name, address and status, the pairing code for a device, and the
// host's feature sections.
ScrollView {
    id: view
    objectName: "host-features"
    required property AppModel appModel
    property HostModel host
    property HostFeaturesModel model: HostFeaturesModel { host: view.host }
    clip: true
    // The sections keep to the pane's width and wrap or elide inside it; nothing scrolls sideways.
    contentWidth: availableWidth

    ColumnLayout {
        width: view.availableWidth
        spacing: 10
        PlainLabel {
            objectName: "host-settings-title"
            title: view.model.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            // Elided at the pane's width: a long name must not widen the pane past its texts' wrap.
            Layout.fillWidth: true
        }
        GridLayout {
            columns: 2
            Layout.fillWidth: true
            columnSpacing: 12
            PlainLabel { title: "Address"; opacity: 0.7 }
            PlainLabel { objectName: "host-settings-address"; text: view.model.address; wrapMode: Text.Wrap; Layout.fillWidth: true }
            PlainLabel { title: "Status"; opacity: 0.7 }
            PlainLabel { objectName: "host-settings-status"; text: view.model.status; wrapMode: Text.Wrap; Layout.fillWidth: true }
            PlainLabel { title: "Relay account"; opacity: 0.7 }
            PlainLabel { objectName: "host-settings-account"; title: view.model.relayAccount; Layout.fillWidth: true }
        }
        SettingRow {
            flashing: view.appModel.settingFlash.current
            setting: "pairDevice"
            Layout.fillWidth: true
            implicitHeight: pairHeader.implicitHeight
            PlainLabel { id: pairHeader; title: "Pair a device"; font.bold: true }
        }
        PlainButton {
            objectName: "show-pairing-code-button"
            text: view.model.showCodeTitle
            enabled: view.model.isConnected
            onClicked: view.model.toggleCode()
        }
        PairingCodeView { model: view.model; Layout.fillWidth: true }
        PlainLabel {
            objectName: "pair-device-footer"
            text: view.model.pairFooter
            wrapMode: Text.Wrap
            font.pixelSize: 11
            opacity: 0.7
            Layout.fillWidth: true
        }

        HostUpdateSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        PairedDevicesSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        ImportProjectsSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        BrowserControlSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        HostSettingSection { host: view.host; setting: "resumeChats"; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        HostSettingSection { host: view.host; setting: "pickProjectEmojis"; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        AgentSleepSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }

        ClaudeAccountsSection {
            host: view.host
            Layout.fillWidth: true
            onTerminalOpened: function(hostId, terminalId) { loginTerminals.open(hostId, terminalId) }
        }
        ProvidersSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
        CloneWorkspacesSection { host: view.host; flashing: view.appModel.settingFlash.current; Layout.fillWidth: true }
    }

    LoginTerminalOpener { id: loginTerminals; app: view.appModel }
}
