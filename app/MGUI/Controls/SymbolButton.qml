import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A button with a symbol before its text; without a text it shows the symbol alone.
Button {
    id: button
    property string symbol
    property color symbolColor: button.palette.buttonText
    Accessible.name: button.text
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    contentItem: Row {
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 13
            color: button.symbolColor
        }
        PlainLabel {
            visible: button.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            title: button.text
            font: button.font
            color: button.palette.buttonText
        }
    }
}
