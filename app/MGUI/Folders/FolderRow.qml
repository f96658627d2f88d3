import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One sub-folder of the picker's listing; a click anywhere on it opens the folder.
ItemDelegate {
    id: row
    required property string name
    required property string symbol
    required property bool isGitRepo
    required property string identifier
    objectName: identifier
    Accessible.name: name
    contentItem: RowLayout {
        spacing: 6
        Symbol { name: row.symbol; size: 14; color: row.palette.text }
        PlainLabel { title: row.name; elide: Text.ElideRight; Layout.fillWidth: true }
        GitRepoBadge { visible: row.isGitRepo }
        Symbol { name: "chevron.right"; size: 10; color: row.palette.placeholderText }
    }
}
