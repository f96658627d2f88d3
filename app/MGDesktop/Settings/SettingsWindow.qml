import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The settings window: Hosts, Chats, Permissions and Updates panes, and a search over every
// findable setting.
ApplicationWindow {
    id: window
    objectName: "settings-window"
    required property AppModel appModel
    title: "Settings"
    // The window follows the fixed size of the pane it shows.
    width: appModel.settingsWindowSize.width
    height: appModel.settingsWindowSize.height
    // No pane is squeezed below the smallest one's fixed size, and the hosts pane's pairing
    // popover fits whole at that size.
    minimumWidth: 560
    minimumHeight: 420
    visible: appModel.settingsVisible
    onClosing: appModel.settingsVisible = false
    // Opened, the search takes the keys and is where they come home.
    onVisibleChanged: if (visible) KeysHome.offer(searchField)

    // The desktop's close shortcut (Ctrl+W), wherever the keys are in the window.
    Shortcut {
        objectName: "settings-close-shortcut"
        sequences: [StandardKey.Close]
        onActivated: window.close()
    }

    header: ColumnLayout {
        spacing: 0
        TabBar {
            id: tabs
            objectName: "settings-tabs"
            Layout.fillWidth: true
            currentIndex: window.appModel.settingsPaneIndex
            onCurrentIndexChanged: window.appModel.settingsPaneIndex = currentIndex
            Repeater {
                model: window.appModel.settingsPanes
                PlainTabButton {
                    required property var modelData
                    objectName: "settings-pane-" + modelData.id
                    text: modelData.title
                    Accessible.name: modelData.title
                }
            }
        }
        PlainTextField {
            id: searchField
            objectName: "settings-search"
            Layout.fillWidth: true
            Layout.margins: 6
            placeholderText: "Search settings"
            text: search.query
            onTextEdited: search.query = text
        }
    }

    SettingsSearchModel { id: search; app: window.appModel }

    StackLayout {
        anchors.fill: parent
        currentIndex: window.appModel.settingsPaneIndex
        HostsPane { appModel: window.appModel }
        ChatsPane { appModel: window.appModel }
        PermissionsPane { appModel: window.appModel }
        UpdatesPane { appModel: window.appModel }
    }

    // The matches of the search, over the panes.
    Rectangle {
        objectName: "settings-search-results"
        visible: search.results.length > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6
        height: Math.min(resultColumn.implicitHeight, parent.height - 12)
        color: window.palette.base
        border.color: "#d0d0d0"
        radius: 6
        clip: true
        Column {
            id: resultColumn
            width: parent.width
            Repeater {
                model: search.results
                delegate: PlainItemDelegate {
                    required property var modelData
                    objectName: "settings-result-" + modelData.id
                    width: resultColumn.width
                    text: modelData.title + "   \u2014 " + modelData.location
                    onClicked: search.open(modelData.id)
                }
            }
        }
    }

    PairingConfirmation {
        hosts: window.appModel.hosts
        anchors.centerIn: parent
    }
}
