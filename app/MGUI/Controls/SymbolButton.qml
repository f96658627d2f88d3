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
    readonly property real naturalWidth: symbolSize + (text !== "" ? 5 + metrics.advanceWidth : 0) + leftPadding + rightPadding
    // The content is deferred: nothing in it may carry an id, so its sizes are known out here.
    readonly property real symbolSize: 13
    TextMetrics {
        id: metrics
        font: button.font
        text: PlainTexts.title(button.text)
    }
    Accessible.name: button.text
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    contentItem: Row {
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: button.symbolSize
            color: button.symbolColor
        }
        PlainLabel {
            visible: button.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.maxWidth - button.leftPadding - button.rightPadding - button.symbolSize - 5)
            title: button.text
            font: button.font
            color: button.palette.buttonText
        }
    }
}
