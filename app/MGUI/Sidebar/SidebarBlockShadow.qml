import QtQuick

// One line's slice of the shadow under a lifted block, drawn without effects: a few stacked
// rounded rectangles, each a little smaller, so the shadow darkens towards the block and fades
// over `blur` points around it, `offset` points down. Placed over the line's block slice: it
// reaches past the slice at the sides, above the block's first line and below its last.
Item {
    id: root
    property bool blockStart: false
    property bool blockEnd: false
    property real radius: 14
    property real blur: 8
    property real offset: 2
    // The darkness right under the block.
    property real strength: 0.35
    readonly property int layers: 4
    // Each layer's alpha, so that all of them together give `strength`.
    readonly property real layerAlpha: 1 - Math.pow(1 - strength, 1 / layers)
    // How far the slice reaches above and below its line.
    readonly property real above: blockStart ? Math.max(0, blur - offset) : 0
    readonly property real below: blockEnd ? blur + offset : 0
    clip: true

    Repeater {
        model: root.layers
        Rectangle {
            required property int index
            readonly property real inset: index * root.blur / root.layers
            // The block's own edges in this item: `blur` in from the sides, and at its ends.
            readonly property real shapeTop: root.blockStart ? root.above + root.offset - root.blur : -root.radius - root.blur
            readonly property real shapeBottom: root.blockEnd ? root.height - root.below + root.offset + root.blur
                                                         : root.height + root.radius + root.blur
            x: inset
            width: root.width - 2 * inset
            y: shapeTop + inset
            height: shapeBottom - shapeTop - 2 * inset
            radius: root.radius + root.blur - inset
            color: Qt.rgba(0, 0, 0, root.layerAlpha)
        }
    }
}
