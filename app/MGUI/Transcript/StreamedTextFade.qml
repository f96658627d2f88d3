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
    // Appended to and removed from in place: a cover already fading is never made again.
    ListModel { id: arrivals }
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
            if (line && line.coverY === r.y - 2) {
                line.coverWidth = Math.max(line.coverWidth, right - line.coverX);
            } else {
                if (line) out.push(line);
                line = { coverX: r.x - 2, coverY: r.y - 2, coverWidth: right - r.x + 4, coverHeight: r.height + 4 };
            }
        }
        if (line) out.push(line);
        return out;
    }
    function arrive() {
        const count = fade.target.length;
        if (fade.active && fade.shownCount >= 0 && fade.shownCount < count) {
            const from = Math.max(fade.shownCount, count - 2000);
            arrivals.append({ arrivalId: fade.nextId++, rects: fade.rects(from, count) });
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
        model: arrivals
        Item {
            id: arrival
            required property int arrivalId
            required property var rects
            anchors.fill: parent
            Repeater {
                model: arrival.rects
                Rectangle {
                    required property real coverX
                    required property real coverY
                    required property real coverWidth
                    required property real coverHeight
                    x: coverX
                    y: coverY
                    width: coverWidth
                    height: coverHeight
                    color: fade.cover
                }
            }
            NumberAnimation on opacity {
                from: 1
                to: 0
                duration: 200
                easing.type: Easing.OutQuad
                onFinished: {
                    for (let i = 0; i < arrivals.count; ++i)
                        if (arrivals.get(i).arrivalId === arrival.arrivalId) {
                            arrivals.remove(i);
                            break;
                        }
                }
            }
        }
    }
}
