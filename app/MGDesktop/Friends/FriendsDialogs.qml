import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// Over the whole window, once: the friends sheet, the account-deletion confirmation and the
// friends error alert (only while no sheet is open: a sheet shows the error itself).
Item {
    id: dialogs
    required property AppModel appModel
    anchors.fill: parent

    FriendsScreen {
        id: screen
        appModel: dialogs.appModel
    }

    FriendsSheetView {
        appModel: dialogs.appModel
        anchors.centerIn: parent
    }

    SheetDialog {
        id: deletionDialog
        objectName: "delete-account-confirmation"
        title: screen.deleteTitle
        modal: true
        anchors.centerIn: parent
        width: 460
        visible: screen.confirmsDeletion
        onClosed: screen.cancelDeletion()
        PlainLabel {
            width: parent.width
            text: screen.deleteMessage
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            PlainButton {
                objectName: "confirm-delete-account"
                text: screen.texts.confirmDelete
                Accessible.name: text
                palette.buttonText: "#d92d20"
                onClicked: screen.confirmDeletion()
            }
            PlainButton {
                text: screen.texts.cancel
                Accessible.name: text
                onClicked: deletionDialog.reject()
            }
        }
    }

    SheetDialog {
        objectName: "friends-error-alert"
        title: screen.texts.alertTitle
        modal: true
        anchors.centerIn: parent
        width: 420
        visible: screen.showsAlert
        standardButtons: Dialog.Ok
        PlainLabel {
            width: parent.width
            text: screen.errorText
            wrapMode: Text.Wrap
        }
        onClosed: screen.dismissError()
    }
}
