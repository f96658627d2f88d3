import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A media load that failed: "Couldn't load · Retry"; the error itself went to the log.
Button {
    id: button
    objectName: "media-load-failed"
    // A MediaSource or an InlineVideo: whatever failed to load and can retry.
    required property var source
    flat: true
    text: source.failedText
    Accessible.name: text
    icon.width: 0
    contentItem: Row {
        spacing: 4
        Symbol { anchors.verticalCenter: parent.verticalCenter; name: button.source.failedSymbol; size: 13; color: palette.placeholderText }
        PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: button.text; font.pixelSize: 12; color: palette.placeholderText }
    }
    onClicked: source.retry()
}
