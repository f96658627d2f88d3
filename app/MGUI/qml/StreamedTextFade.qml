import QtQuick

// Lays covers over the characters a streamed text has just received and fades them out over
// 0.2 s, so new text fades in. Text there when fading starts is never covered; the covers take
// no clicks and are not read aloud.
Item {
    id: fade
    required property TextEdit target
    property bool active: false
    property color cover: "white"
    property int shownCount: -1
    property var arrivals: []
    property int nextId: 0
    anchors.fill: target
    enabled: false
    Accessible.ignored: true

    // The rectangles of the characters from `from` up to `to`, one per line.
    function rects(from, to) {
        const out = [];
        let line = null;
        for (let i = from; i < to; ++i) {
            const r = fade.target.positionToRectangle(i);
            const next = fade.target.positionToRectangle(i + 1);
            const right = next.y === r.y ? next.x : fade.target.width;
            if (line && line.y === r.y) {
                line.width = Math.max(line.width, right - line.x);
            } else {
                if (line) out.push(line);
                line = { x: r.x - 2, y: r.y - 2, width: right - r.x + 4, height: r.height + 4 };
            }
        }
        if (line) out.push(line);
        return out;
    }
    function arrive() {
        const count = fade.target.length;
        if (fade.active && fade.shownCount >= 0 && fade.shownCount < count) {
            const from = Math.max(fade.shownCount, count - 2000);
            fade.arrivals = fade.arrivals.concat([{ id: fade.nextId++, rects: fade.rects(from, count) }]);
        }
        fade.shownCount = count;
    }
    onActiveChanged: if (!active) shownCount = -1; else shownCount = target.length
    Component.onCompleted: shownCount = active ? target.length : -1
    Connections {
        target: fade.target
        function onLengthChanged() { fade.arrive(); }
    }
    Repeater {
        model: fade.arrivals
        Item {
            id: arrival
            required property var modelData
            anchors.fill: parent
            Repeater {
                model: arrival.modelData.rects
                Rectangle {
                    required property var modelData
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    color: fade.cover
                }
            }
            NumberAnimation on opacity {
                from: 1
                to: 0
                duration: 200
                easing.type: Easing.OutQuad
                onFinished: fade.arrivals = fade.arrivals.filter(a => a.id !== arrival.modelData.id)
            }
        }
    }
}
