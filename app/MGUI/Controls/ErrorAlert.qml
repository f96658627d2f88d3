import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// "Something went wrong" with one message, which may come from outside, and OK. Its width
// comes from the message and the title alone (so a short message leaves the title whole): one
// from the dialog's own implicit width loops through its buttons.
SheetDialog {
    id: alert
    property string message
    title: "Something went wrong"
    modal: true
    standardButtons: Dialog.Ok
    width: Math.min(Math.max(messageText.implicitWidth + leftPadding + rightPadding, header ? header.implicitWidth : 0),
                    parent ? parent.width * 0.6 : 480)
    PlainLabel {
        id: messageText
        width: parent.width
        title: alert.message
        wrapMode: Text.Wrap
    }
}
