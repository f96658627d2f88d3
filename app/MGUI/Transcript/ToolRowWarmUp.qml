import QtQuick
import MossyGecko.UI

// Behind the first transcript of a run of the app, for a moment: a practically invisible group of
// one running call of each kind, so that the first real tool rows are not the first ones built.
Item {
    id: warmUp
    objectName: "tool-row-warm-up"
    implicitHeight: group.implicitHeight
    enabled: false
    Accessible.ignored: true

    ToolRowWarmUpState { id: warmth }
    Loader {
        id: group
        active: warmth.isShown
        width: warmUp.width
        sourceComponent: ToolGroupView {
            details: warmth.details
            isOpen: true
            identified: false
            opacity: 0.01
        }
    }
}
