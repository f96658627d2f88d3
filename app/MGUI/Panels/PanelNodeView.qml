import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One drawn row of an agent panel: the node's element at its depth, on the section and list
// cards it stands in, with the gap above it that the layout gave.
Item {
    id: row
    required property string key
    required property string kind
    required property int depth
    required property int opens
    required property int closes
    required property int gap
    required property var fields
    property real column: width
    property AgentPanelController controller: null
    property PanelNodesModel nodes: null
    readonly property real base: (width - column) / 2
    readonly property real pad: 12
    readonly property bool isItem: kind === "listItem"
    readonly property real contentTop: gap + opens * pad + (isItem ? 8 : 0)
    objectName: "panel-row-" + key
    height: contentTop + element.height + (isItem ? 8 : 0) + closes * pad

    // The cards this row stands in: rounded where a card begins or ends here, square where it
    // runs on into the rows above or below.
    Repeater {
        model: row.depth
        Item {
            id: card
            required property int index
            readonly property bool starts: index >= row.depth - row.opens
            readonly property bool ends: index >= row.depth - row.closes
            readonly property real cardTop: starts ? row.gap + (index - (row.depth - row.opens)) * row.pad : 0
            readonly property real cardBottom: ends ? row.height - (index - (row.depth - row.closes)) * row.pad : row.height
            readonly property color fill: Qt.darker(row.palette.window, 1.05 + 0.04 * index)
            x: row.base + index * row.pad
            y: cardTop
            width: row.column - 2 * index * row.pad
            height: cardBottom - cardTop
            Rectangle {
                anchors.fill: parent
                visible: card.starts || card.ends
                radius: 12
                color: card.fill
            }
            Rectangle {
                y: card.starts ? 12 : 0
                width: parent.width
                height: parent.height - (card.starts ? 12 : 0) - (card.ends ? 12 : 0)
                visible: height > 0
                color: card.fill
            }
        }
    }
    Rectangle {
        visible: row.isItem && !row.fields.first
        x: row.base + row.depth * row.pad
        y: row.contentTop - 8
        width: row.column - 2 * row.depth * row.pad
        height: 1
        color: row.palette.mid
        opacity: 0.5
    }
    PanelElementView {
        id: element
        x: row.base + row.depth * row.pad
        y: row.contentTop
        width: row.column - 2 * row.depth * row.pad
        fields: row.fields
        controller: row.controller
        nodes: row.nodes
    }
}
