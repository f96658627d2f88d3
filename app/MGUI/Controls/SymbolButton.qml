import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A button with a symbol before its text; without a text it shows the symbol alone.
Button {
    id: button
    property string symbol
    property color symbolColor: button.palette.buttonText
    // The widest the button may grow; a longer text is cut short.
    property real maxWidth: Infinity
    // Its width with the whole text.
    readonly property real naturalWidth: mark.width + (label.visible ? 5 + label.implicitWidth : 0) + leftPadding + rightPadding
    Accessible.name: button.text
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    contentItem: Row {
        spacing: 5
        Symbol {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 13
            color: button.symbolColor
        }
        PlainLabel {
            id: label
            visible: button.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.maxWidth - button.leftPadding - button.rightPadding - mark.width - 5)
            title: button.text
            font: button.font
            color: button.palette.buttonText
        }
    }
}
