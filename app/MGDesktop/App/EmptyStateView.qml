import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A centred symbol and title with a line below them, for panels with nothing to show.
Item {
    id: empty
    property string title: ""
    property string message: ""
    property string symbol: ""
    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        spacing: 6
        Symbol {
            visible: empty.symbol !== ""
            name: empty.symbol
            size: 32
            color: empty.palette.placeholderText
            Layout.alignment: Qt.AlignHCenter
        }
        PlainLabel {
            title: empty.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            // A narrow pane wraps it rather than letting it run past its edges.
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        PlainLabel {
            visible: empty.message !== ""
            text: empty.message
            opacity: 0.65
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
