import QtQuick
import MossyGecko.UI

// The tint behind a tool call or a group of calls: yellow with a gliding shine while running,
// green once completed, red when failed. Only the tint and the shine's coming and going animate.
Rectangle {
    id: background
    // "running", "completed" or "failed" (not `state`, which every item has for its states).
    property string toolState: "completed"
    property real cornerRadius: 10
    readonly property bool running: toolState === "running"
    readonly property color tint: ChatLook.named(running ? "yellow" : toolState === "failed" ? "red" : "green", palette.mid)
    radius: cornerRadius
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    Behavior on color { enabled: !TranscriptUi.reduceMotion; ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Accessible.ignored: true

    // Without a mask the shine is clipped square: kept 0.3 of the radius in from every edge, its
    // corners stay inside the rounded shape.
    ShineSweep {
        anchors.fill: parent
        anchors.margins: background.cornerRadius * 0.3
        color: Qt.rgba(background.tint.r, background.tint.g, background.tint.b, 0.32)
        duration: 1.6
        opacity: background.running ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }
}
