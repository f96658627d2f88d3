import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One menu per setting of the chat: the Claude account, the mode, each configuration option.
// A menu shows what the chat record holds; a choice shows once the host's record comes back.
ColumnLayout {
    id: panel
    required property SessionSettingsModel model
    spacing: 14
    width: Math.max(320, implicitWidth)

    Repeater {
        model: panel.model.menus
        delegate: RowLayout {
            id: row
            required property string identifier
            required property string title
            required property var entries
            required property int currentIndex
            spacing: 12
            Layout.fillWidth: true
            PlainLabel { title: row.title }
            Item { Layout.fillWidth: true }
            PlainComboBox {
                objectName: row.identifier
                Accessible.name: row.title
                model: row.entries
                textRole: "text"
                valueRole: "tag"
                currentIndex: row.currentIndex
                onActivated: (index) => {
                    panel.model.choose(row.identifier, row.entries[index].tag)
                    // The record decides what shows.
                    currentIndex = Qt.binding(() => row.currentIndex)
                }
            }
        }
    }
}
