import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// Every shared host settings section of the shown host at once, in three columns, to look at
// them without scrolling the settings window; `page` "providers" shows the providers list and
// "orchestrator" the role form of the selected workspace instead.
ApplicationWindow {
    id: window
    objectName: "host-sections-window"
    required property AppModel appModel
    property string page: ""
    property HostsSettingsModel hosts: HostsSettingsModel { app: window.appModel }
    readonly property HostModel host: hosts.shownHost
    title: "Host settings"
    width: 1500
    height: 980
    visible: true

    RowLayout {
        visible: window.page === ""
        anchors.fill: parent
        anchors.margins: 16
        spacing: 24
        ColumnLayout {
            Layout.preferredWidth: 460
            Layout.alignment: Qt.AlignTop
            Layout.fillHeight: false
            spacing: 14
            HostUpdateSection { host: window.host; Layout.fillWidth: true }
            PairedDevicesSection { host: window.host; Layout.fillWidth: true }
            ImportProjectsSection { host: window.host; Layout.fillWidth: true }
            BrowserControlSection { host: window.host; Layout.fillWidth: true }
        }
        ColumnLayout {
            Layout.preferredWidth: 460
            Layout.alignment: Qt.AlignTop
            Layout.fillHeight: false
            spacing: 14
            HostSettingSection { host: window.host; setting: "resumeChats"; Layout.fillWidth: true }
            HostSettingSection { host: window.host; setting: "pickProjectEmojis"; Layout.fillWidth: true }
            AgentSleepSection { host: window.host; Layout.fillWidth: true }
            CloneWorkspacesSection { host: window.host; Layout.fillWidth: true }
        }
        ColumnLayout {
            Layout.preferredWidth: 460
            Layout.alignment: Qt.AlignTop
            Layout.fillHeight: false
            spacing: 14
            ClaudeAccountsSection { host: window.host; Layout.fillWidth: true }
            ProvidersSection { host: window.host; Layout.fillWidth: true }
            ClaudeAccountPicker { host: window.host }
        }
    }
    ProvidersView {
        visible: window.page === "providers"
        host: window.page === "providers" ? window.host : null
        anchors.fill: parent
        anchors.margins: 16
    }
    ScrollView {
        visible: window.page === "orchestrator"
        anchors.fill: parent
        anchors.margins: 16
        OrchestratorRoleForm {
            width: 560
            model: OrchestratorRoleFormModel { host: window.appModel.selectedHost; workspaceId: window.appModel.selectionWorkspaceId }
        }
    }
}
