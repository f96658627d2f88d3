import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The hosts pane: the known hosts with their state, forgetting one, pairing from a link, and
// the code a phone pairs with this computer by.
Item {
    id: pane
    objectName: "settings-hosts"
    required property AppModel appModel
    property HostsSettingsModel model: HostsSettingsModel { app: pane.appModel }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.preferredWidth: 230
            Layout.maximumWidth: 230
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: 8
            PlainLabel { title: "Hosts"; font.bold: true }
            // The hosts scroll in the room the pairing controls leave them, so that many hosts in a
            // low window never run under those controls.
            ScrollView {
                id: hostList
                objectName: "settings-hosts-list"
                Accessible.name: "Hosts"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 40
                // Sized by the column alone: an implicit size from its content fed back into the
                // column while it laid out, and rows shown meanwhile were left unplaced.
                implicitWidth: 200
                implicitHeight: 40
                contentWidth: availableWidth
                clip: true
                ColumnLayout {
                    width: hostList.availableWidth
                    spacing: 8
                    Repeater {
                        model: pane.model
                        delegate: Rectangle {
                            id: hostRow
                            required property string hostId
                            required property string hostName
                            required property string status
                            required property string dotColor
                            required property bool isShown
                            required property string updateLabel
                            objectName: "settings-host-" + hostName
                            Accessible.name: hostName
                            Accessible.description: status
                            Accessible.role: Accessible.Button
                            Accessible.selectable: true
                            Accessible.selected: isShown
                            Accessible.onPressAction: pane.model.choose(hostRow.hostId)
                            Layout.fillWidth: true
                            implicitHeight: rowContent.implicitHeight + 10
                            radius: 6
                            color: hostRow.isShown ? "#3381c3ff" : "transparent"
                            RowLayout {
                                id: rowContent
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                spacing: 8
                                Rectangle { width: 8; height: 8; radius: 4; color: hostRow.dotColor }
                                ColumnLayout {
                                    spacing: 1
                                    RowLayout {
                                        spacing: 4
                                        Layout.fillWidth: true
                                        PlainLabel { title: hostRow.hostName; elide: Text.ElideRight; Layout.maximumWidth: 170 }
                                        HostUpdateBadge { label: hostRow.updateLabel }
                                        Item { Layout.fillWidth: true }
                                    }
                                    PlainLabel {
                                        objectName: "settings-host-status-" + hostRow.hostName
                                        title: hostRow.status
                                        font.pixelSize: 11
                                        opacity: 0.7
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: pane.model.choose(hostRow.hostId) }
                        }
                    }
                    PlainButton {
                        objectName: "remove-host-button"
                        visible: pane.model.canRemoveShown
                        text: "Remove " + pane.model.shownHostName
                        Accessible.name: text
                        // A long name is elided inside the column.
                        Layout.maximumWidth: 230
                        onClicked: pane.model.removeShown()
                    }
                }
            }
            PlainLabel { title: "Add a host"; font.bold: true }
            PlainTextField {
                objectName: "pairing-link-field"
                Layout.fillWidth: true
                placeholderText: "mossygecko://pair?\u2026"
                Accessible.name: "Pairing link"
                text: pane.model.pairingLink
                onTextEdited: pane.model.pairingLink = text
            }
            PlainButton {
                objectName: "pair-host-button"
                text: "Pair"
                enabled: pane.model.pairingLink !== ""
                onClicked: pane.model.pair()
            }
            PlainLabel {
                objectName: "pairing-error"
                visible: pane.model.pairingError !== ""
                title: pane.model.pairingError
                color: "red"
                font.pixelSize: 11
            }
            // A phone pairs with this computer's own host through a code shown in a popover.
            SettingRow {
                visible: pane.model.hasLocalHost
                flashing: pane.appModel.settingFlash.current
                setting: "pairPhone"
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: phoneTitle.implicitHeight
                Label { id: phoneTitle; objectName: "pair-phone-title"; text: pane.model.pairPhoneTitle; font.bold: true }
            }
            Button {
                id: showPhoneCode
                objectName: "show-phone-pairing-code-button"
                visible: pane.model.hasLocalHost
                text: pane.model.showPairingCodeTitle
                Accessible.name: text
                enabled: phoneCode.isConnected
                onClicked: phonePopover.open()
                Popup {
                    id: phonePopover
                    objectName: "phone-pairing-popover"
                    // Placed in the window, beside the button and moved up or aside as far as it
                    // must, so a phone can scan the whole code at any size the window takes.
                    parent: Overlay.overlay
                    readonly property point at: {
                        const win = showPhoneCode.Window.window;
                        const bounds = Qt.rect(0, 0, win ? win.width : 760, win ? win.height : 520);
                        const button = showPhoneCode.parent.mapToItem(null, showPhoneCode.x, showPhoneCode.y, showPhoneCode.width, showPhoneCode.height);
                        return PopupPlacer.beside(button, Qt.size(width, height), bounds);
                    }
                    x: at.x
                    y: at.y
                    padding: 16
                    focus: true
                    // Each showing asks the host for a fresh code; closing drops it.
                    onAboutToShow: if (!phoneCode.showsCode) phoneCode.toggleCode()
                    onClosed: if (phoneCode.showsCode) phoneCode.toggleCode()
                    contentItem: PairingCodeView { model: phoneCode; identifierPrefix: "phone-" }
                }
            }
            HostFeaturesModel { id: phoneCode; host: pane.model.localHost }
        }
        Rectangle { Layout.fillHeight: true; width: 1; color: "#d0d0d0" }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The chosen host's settings are built by their own view; without hosts, a placeholder.
            ColumnLayout {
                anchors.centerIn: parent
                visible: pane.model.shownHostId === ""
                PlainLabel { objectName: "no-hosts"; title: "No Hosts"; font.pixelSize: 18; Layout.alignment: Qt.AlignHCenter }
                PlainLabel { title: "Pair a host to configure it."; Layout.alignment: Qt.AlignHCenter }
            }
            HostAccountView {
                id: hostAccount
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                visible: pane.model.shownHostId !== ""
                appModel: pane.appModel
                hostId: pane.model.shownHostId
            }
            HostFeaturesView {
                anchors.fill: parent
                anchors.margins: 16
                anchors.topMargin: hostAccount.visible ? hostAccount.height + 24 : 16
                visible: pane.model.shownHostId !== ""
                appModel: pane.appModel
                host: pane.model.shownHost
            }
        }
    }
}
