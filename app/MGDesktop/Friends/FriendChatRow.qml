import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One chat on a friend's page: its state icon stack, title, detail and waiting prompts.
ItemDelegate {
    id: row
    required property string title
    required property string detail
    required property int pending
    required property var stateIcons
    required property string statesLabel
    required property string name
    property string badgeHelp
    objectName: row.name
    Accessible.name: row.title
    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: 10
        StateIconStack {
            objectName: row.name + "-states"
            states: row.stateIcons
            label: row.statesLabel
            glyphSize: 16
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            PlainLabel { title: row.title; elide: Text.ElideRight; Layout.fillWidth: true }
            PlainLabel {
                title: row.detail
                elide: Text.ElideRight
                font.pixelSize: 11
                color: row.palette.placeholderText
                Layout.fillWidth: true
            }
        }
        CountBadge {
            objectName: "friends-badge"
            visible: row.pending > 0
            count: row.pending
            help: row.badgeHelp
        }
        Symbol { name: "chevron.right"; size: 12; color: row.palette.placeholderText }
    }
}
