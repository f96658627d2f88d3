import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A small button that copies a text and says "Copied" for a moment; the feedback is CopyFeedback's.
ToolButton {
    id: button
    required property string copiedText
    objectName: "copy-code"
    padding: 5
    leftPadding: 7
    rightPadding: 7
    font.pixelSize: 11
    text: feedback.isCopied ? feedback.label : ""
    Accessible.name: feedback.label
    ToolTip.text: feedback.help
    ToolTip.visible: hovered
    contentItem: Row {
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: feedback.symbol
            size: 12
            color: button.palette.buttonText
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            visible: feedback.isCopied
            title: feedback.label
            font.pixelSize: 11
        }
    }
    background: Rectangle {
        radius: 6
        color: button.palette.button
        opacity: button.hovered ? 0.95 : 0.8
        border.color: button.palette.mid
        border.width: 0.5
    }
    CopyFeedback { id: feedback }
    onClicked: {
        TranscriptUi.copy(button.copiedText);
        feedback.copied();
    }
}
