import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A host's friends account in its settings: the handle, taking over the one another host has,
// or creating one. Rules and texts are HostAccountModel's.
ColumnLayout {
    id: view
    required property AppModel appModel
    required property string hostId
    objectName: account.identifier
    spacing: 4

    HostAccountModel {
        id: account
        appModel: view.appModel
        hostId: view.hostId
    }

    PlainLabel {
        objectName: "host-account-handle"
        visible: account.state === "handle"
        title: account.handleText
        color: view.palette.placeholderText
    }
    PlainButton {
        objectName: "host-account-copy"
        visible: account.state === "copy"
        text: account.copyTitle
        Accessible.name: text
        enabled: !account.isCopying
        onClicked: account.copy()
    }
    PlainButton {
        objectName: "host-account-create"
        visible: account.state === "create"
        text: account.createTitle
        Accessible.name: text
        onClicked: account.create()
    }
    PlainLabel {
        objectName: "host-account-error"
        visible: account.error !== ""
        text: account.error
        color: "red"
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    SheetDialog {
        objectName: "host-account-sheet"
        title: account.createTitle
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 480
        visible: account.createsHandle
        onClosed: account.closeSheet()
        FriendSheetForm {
            id: handleForm
            appModel: view.appModel
            embedded: true
            onlyHostId: account.createsHandle ? view.hostId : ""
            onFinished: account.closeSheet()
        }
        contentItem: ColumnLayout {
            CreateHandleForm { form: handleForm; Layout.fillWidth: true }
            PlainLabel {
                objectName: "friends-sheet-error"
                visible: handleForm.errorText !== ""
                text: handleForm.errorText
                color: "red"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        standardButtons: Dialog.Close
    }
}
