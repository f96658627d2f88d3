import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A card's headline with its symbol.
Row {
    id: header
    property string symbol: ""
    property string text: ""
    spacing: 8
    Symbol { anchors.verticalCenter: parent.verticalCenter; name: header.symbol; size: 16; color: palette.text }
    PlainLabel {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, header.width - 24)
        text: header.text
        textFormat: Text.PlainText
        font.bold: true
        wrapMode: Text.Wrap
    }
}
