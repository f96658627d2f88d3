import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.Desktop 1.0

// The settings window: Hosts, Chats, Permissions and Updates panes.
ApplicationWindow {
    id: window
    objectName: "settings-window"
    required property AppModel appModel
    title: "Settings"
    width: 760
    height: 520
    visible: appModel.settingsVisible
    onClosing: appModel.settingsVisible = false

    readonly property var panes: ["hosts", "chats", "permissions", "updates"]

    header: TabBar {
        id: tabs
        objectName: "settings-tabs"
        currentIndex: window.panes.indexOf(window.appModel.settingsPane)
        onCurrentIndexChanged: window.appModel.settingsPane = window.panes[currentIndex]
        TabButton { objectName: "settings-pane-hosts"; text: "Hosts" }
        TabButton { objectName: "settings-pane-chats"; text: "Chats" }
        TabButton { objectName: "settings-pane-permissions"; text: "Permissions" }
        TabButton { objectName: "settings-pane-updates"; text: "Updates" }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        HostsPane { appModel: window.appModel }
        // The chats, permissions and updates panes are built by their own screens.
        Item { objectName: "settings-chats" }
        Item { objectName: "settings-permissions" }
        Item { objectName: "settings-updates" }
    }

    PairingConfirmation {
        hosts: window.appModel.hosts
        anchors.centerIn: parent
    }
}
