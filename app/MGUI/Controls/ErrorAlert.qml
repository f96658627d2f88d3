import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// "Something went wrong" with one message, which may come from outside, and OK. The message
// keeps its lines (git's and a host's errors run over several) and scrolls past six tenths of
// the window's height. Its width comes from the message and the title alone (so a short message
// leaves the title whole): one from the dialog's own implicit width loops through its buttons.
SheetDialog {
    id: alert
    property string message
    title: "Something went wrong"
    modal: true
    standardButtons: Dialog.Ok
    width: Math.min(Math.max(messageText.implicitWidth + bar.width + leftPadding + rightPadding, header ? header.implicitWidth : 0),
                    parent ? parent.width * 0.6 : 480)
    Item {
        objectName: "error-alert-body"
        // The dialog's width, which a message wider than the window's six tenths wraps in.
        width: parent ? parent.width : implicitWidth
        implicitWidth: messageText.implicitWidth + bar.width
        implicitHeight: Math.min(messageText.implicitHeight, alert.parent ? alert.parent.height * 0.6 : 480)
        Flickable {
            id: scroller
            objectName: "error-alert-scroll"
            anchors.fill: parent
            anchors.rightMargin: bar.width
            contentWidth: width
            contentHeight: messageText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: bar
            PlainLabel {
                id: messageText
                objectName: "error-alert-message"
                width: scroller.width
                text: PlainTexts.message(alert.message)
                wrapMode: Text.Wrap
                Accessible.name: text
            }
        }
        // Beside the message, shown while it runs past the alert's height.
        ScrollBar {
            id: bar
            objectName: "error-alert-scroll-bar"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            policy: scroller.contentHeight > scroller.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }
}
