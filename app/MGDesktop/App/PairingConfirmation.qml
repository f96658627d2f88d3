import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// A pairing link becomes a host only once the user confirms what it names. It can come from
// another program while the person types, so Return presses nothing here; Escape cancels.
SheetDialog {
    id: dialog
    objectName: "pairing-confirmation"
    required property HostList hosts
    title: "Pair a host?"
    modal: true
    visible: hosts.hasProposal
    width: 460
    PlainLabel {
        objectName: "pairing-question"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.hosts.proposalQuestion
    }
    footer: DialogButtonBox {
        PlainButton {
            objectName: "pairing-cancel"
            text: "Cancel"
            onClicked: dialog.reject()
        }
        PlainButton {
            objectName: "pairing-confirm"
            text: "Pair"
            onClicked: dialog.accept()
        }
    }
    onAccepted: hosts.confirmProposal()
    onRejected: hosts.cancelProposal()
}
