import QtQuick
import QtQuick.Controls
import MossyGecko.Desktop 1.0

// A pairing link becomes a host only once the user confirms what it names.
Dialog {
    id: dialog
    objectName: "pairing-confirmation"
    required property HostList hosts
    title: "Pair a host?"
    modal: true
    visible: hosts.hasProposal
    width: 460
    Label {
        objectName: "pairing-question"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.hosts.proposalQuestion
    }
    footer: DialogButtonBox {
        Button {
            objectName: "pairing-cancel"
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "pairing-confirm"
            text: "Pair"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: hosts.confirmProposal()
    onRejected: hosts.cancelProposal()
}
