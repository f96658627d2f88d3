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

    Repeater {
        model: row.depth
        Rectangle {
            required property int index
            readonly property bool starts: index >= row.depth - row.opens
            readonly property bool ends: index >= row.depth - row.closes
            readonly property real cardTop: starts ? row.gap + (index - (row.depth - row.opens)) * row.pad : -row.pad
            readonly property real cardBottom: ends ? row.height - (index - (row.depth - row.closes)) * row.pad : row.height + row.pad
            x: row.base + index * row.pad
            y: cardTop
            width: row.column - 2 * index * row.pad
            height: cardBottom - cardTop
            radius: 12
            color: Qt.darker(row.palette.window, 1.05 + 0.04 * index)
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
