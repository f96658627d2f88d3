import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One pinned panel on a line: its symbol, title and place, and the at-a-glance mark.
RowLayout {
    id: row
    property string symbol
    property string title
    property string location
    property bool glance: false
    property string glanceSymbol
    property string glanceTitle
    property color secondary: palette.placeholderText
    spacing: 8
    Accessible.name: row.title
    Symbol {
        name: row.symbol
        size: 14
        color: row.secondary
        Layout.preferredWidth: 18
    }
    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        PlainText {
            text: row.title
            color: row.palette.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        PlainText {
            text: row.location
            color: row.secondary
            font.pixelSize: 11
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
    }
    Symbol {
        objectName: "dashboard-glance-mark"
        visible: row.glance
        name: row.glanceSymbol
        size: 11
        color: row.secondary
        Layout.leftMargin: 4
        HoverHandler { id: glanceHover }
        Accessible.name: row.glanceTitle
        ToolTip.visible: glanceHover.hovered
        ToolTip.text: row.glanceTitle
        ToolTip.delay: 500
    }
}
