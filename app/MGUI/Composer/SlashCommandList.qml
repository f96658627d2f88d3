import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The matching slash commands or friends above the text: sign and name, hint, description; the
// highlighted row stays in view, and a click completes it.
Rectangle {
    id: list
    objectName: "slash-commands"
    required property SuggestionListModel suggestions
    visible: suggestions.isShown
    implicitWidth: 420
    height: suggestions.listHeight
    radius: 16
    color: palette.window
    border.color: palette.mid
    border.width: 1
    ListView {
        id: rows
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        model: list.suggestions
        currentIndex: list.suggestions.highlightedIndex
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        delegate: AbstractButton {
            id: row
            required property int index
            required property string label
            required property string hint
            required property string description
            required property string identifier
            required property bool isHighlighted
            objectName: identifier
            width: rows.width
            height: 28
            Accessible.name: label
            onClicked: list.suggestions.complete(index)
            background: Rectangle {
                radius: 10
                color: row.isHighlighted ? Qt.rgba(list.palette.highlight.r, list.palette.highlight.g, list.palette.highlight.b, 0.2)
                                         : "transparent"
            }
            contentItem: Row {
                leftPadding: 10
                rightPadding: 10
                spacing: 8
                PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: row.label; font.weight: Font.Medium }
                PlainLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.hint !== ""
                    title: row.hint
                    color: list.palette.mid
                }
                PlainLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, row.width - x - 10)
                    text: row.description
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: list.palette.placeholderText
                }
            }
        }
    }
}
