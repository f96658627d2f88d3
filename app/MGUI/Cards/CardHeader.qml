import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A card's headline with its symbol. An agent's message may be screens long: it is cut before
// it is laid out and elided after a few lines.
Row {
    id: header
    property string symbol: ""
    property string text: ""
    spacing: 8
    Symbol { anchors.verticalCenter: parent.verticalCenter; name: header.symbol; size: 16; color: palette.text }
    PlainLabel {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, header.width - 24)
        text: PlainTexts.headline(header.text)
        textFormat: Text.PlainText
        font.bold: true
        wrapMode: Text.Wrap
        maximumLineCount: PlainTexts.headlineLines
        elide: Text.ElideRight
    }
}
