import QtQuick
import MossyGecko.UI

// A state mark by its name ("doing", "monitoring", "stopped", …) in the animated state icon
// view: a working sub-agent's hammer taps, monitoring breathes, a finished mark stands still.
StateIconView {
    property string mark: ""
    symbol: ChatLook.markSymbol(mark)
    color: ChatLook.markColor(mark)
    animated: true
    reduceMotion: TranscriptUi.reduceMotion
}
