import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One run: its start, bold while unread, and the branch or folder it ran in.
Column {
    id: row
    property string start
    property string place
    property bool unread
    spacing: 1
    PlainLabel {
        title: row.start
        font.pixelSize: 13
        font.weight: row.unread ? Font.DemiBold : Font.Normal
        elide: Text.ElideRight
        width: row.width
    }
    PlainLabel {
        visible: row.place !== ""
        title: row.place
        font.pixelSize: 11
        opacity: 0.7
        elide: Text.ElideRight
        width: row.width
    }
}
