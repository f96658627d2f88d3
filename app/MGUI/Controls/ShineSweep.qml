import QtQuick
import MossyGecko.UI

// A soft band of colour gliding left to right again and again; its place follows the wall clock,
// so sweeps of one duration move in step and a rebuilt one carries on where the clock says.
Item {
    id: sweep
    property color color: palette.highlight
    property real duration: 1.0
    property real phase: 0
    clip: true
    Accessible.ignored: true
    // Seconds since 2001-01-01 UTC, the phase's origin.
    function clockPhase() { return ((Date.now() / 1000 - 978307200) % sweep.duration) / sweep.duration; }
    FrameAnimation {
        running: !TranscriptUi.reduceMotion && sweep.visible && sweep.width > 0 && sweep.duration > 0
        onTriggered: sweep.phase = sweep.clockPhase()
    }
    Rectangle {
        width: sweep.width
        height: sweep.height
        x: -sweep.width + sweep.phase * 2 * sweep.width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(sweep.color.r, sweep.color.g, sweep.color.b, 0) }
            GradientStop { position: 0.5; color: sweep.color }
            GradientStop { position: 1; color: Qt.rgba(sweep.color.r, sweep.color.g, sweep.color.b, 0) }
        }
    }
}
