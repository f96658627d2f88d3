import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// How an answered card ended, in place of its buttons.
Row {
    id: line
    property string symbol: ""
    property string text: ""
    spacing: 6
    Symbol { anchors.verticalCenter: parent.verticalCenter; visible: line.symbol !== ""; name: line.symbol; size: 14; color: palette.placeholderText }
    PlainLabel { anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; title: line.text; color: palette.placeholderText }
}
