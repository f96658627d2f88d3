import QtQuick
import MossyGecko.UI

// The states of one item, most urgent first, one at a time: a stack of several cycles every
// 1.6 seconds, in step with every other stack on screen. An empty stack keeps its square.
Item {
    id: root
    // The states' names ("doing", "needsInput", …), in the stack's order.
    property var states: []
    property string label: ""
    property real glyphSize: 14
    property bool reduceMotion: TranscriptUi.reduceMotion
    property int shownIndex: 0
    readonly property string shownState: root.states.length > 0 ? root.states[Math.min(root.shownIndex, root.states.length - 1)] : ""
    readonly property bool dark: root.palette.window.hslLightness < 0.5
    implicitWidth: glyphSize
    implicitHeight: glyphSize
    Accessible.role: Accessible.Graphic
    Accessible.name: root.label

    function refresh() {
        const now = Date.now();
        root.shownIndex = Symbols.stateCycleIndex(root.states.length, now);
        cycle.interval = Symbols.msToNextStateCycle(now) + 1;
    }
    onStatesChanged: refresh()
    Component.onCompleted: refresh()
    Timer {
        id: cycle
        running: root.states.length > 1 && root.visible
        repeat: true
        onTriggered: root.refresh()
    }
    StateIconView {
        objectName: root.objectName === "" ? "" : root.objectName + "-icon"
        anchors.centerIn: parent
        symbol: Symbols.stateSymbol(root.shownState)
        color: Symbols.stateColor(root.shownState, root.dark, root.palette.placeholderText)
        animated: true
        reduceMotion: root.reduceMotion
        size: root.glyphSize
    }
}
