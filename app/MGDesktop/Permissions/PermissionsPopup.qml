import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The permissions sheet: why the access is needed, the checklist, the steps for Full Disk Access,
// and "All set" once the required permission is granted.
SheetDialog {
    id: popup
    objectName: "permissions-popup"
    required property PermissionsModel model
    modal: true
    width: 520 + 48
    padding: 24
    visible: model.isPopupShown
    onClosed: model.done()

    PermissionsWatcher { model: popup.model; active: popup.visible }

    contentItem: StackLayout {
        currentIndex: popup.model.showsAllSet ? 1 : 0
        ColumnLayout {
            spacing: 16
            PlainLabel {
                text: "Give mossy.gecko the access your agents need"
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            PlainLabel {
                text: "Your agents' tools run under mossy.gecko. When they read other apps' data, macOS asks \"mossy.gecko would like to access data from other apps\" for every new process. Full Disk Access stops these prompts."
                wrapMode: Text.Wrap
                opacity: 0.7
                Layout.fillWidth: true
            }
            PermissionsChecklist { model: popup.model; Layout.fillWidth: true }
            ColumnLayout {
                spacing: 4
                PlainLabel { title: "Turning on Full Disk Access"; font.bold: true }
                PlainLabel { title: "1. Click Open System Settings next to Full Disk Access." }
                PlainLabel { title: "2. Click +, choose mossy.gecko in Applications and turn it on." }
                PlainLabel { title: "3. Come back: mossy.gecko notices automatically." }
            }
            RowLayout {
                Layout.fillWidth: true
                PlainButton {
                    objectName: "permissions-dont-ask"
                    text: "Don't Ask Again"
                    onClicked: popup.model.dontAsk()
                }
                Item { Layout.fillWidth: true }
                PlainButton {
                    objectName: "permissions-done"
                    text: "Done"
                    highlighted: popup.model.allRequiredGranted
                    onClicked: popup.model.done()
                }
            }
            Shortcut { sequences: ["Return", "Enter"]; enabled: popup.visible && !popup.model.showsAllSet; onActivated: popup.model.done() }
        }
        ColumnLayout {
            objectName: "permissions-all-set"
            spacing: 12
            Item { Layout.preferredHeight: 24 }
            PlainLabel { title: "\u2714"; color: "green"; font.pixelSize: 48; Layout.alignment: Qt.AlignHCenter }
            PlainLabel { title: "All set"; font.pixelSize: 20; font.bold: true; Layout.alignment: Qt.AlignHCenter }
            PlainLabel { title: "Your agents' tools can now run without extra prompts."; opacity: 0.7; Layout.alignment: Qt.AlignHCenter }
            Item { Layout.preferredHeight: 24 }
        }
    }
}
