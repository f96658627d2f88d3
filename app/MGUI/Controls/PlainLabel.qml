import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The label for text from hosts, agents, panels and friends: always plain text, elided at its
// width when it keeps to one line. `title` is for a one-line name (its control characters
// shown, cut past a screen's length); `text` is for a body that may wrap.
Label {
    property string title
    textFormat: Text.PlainText
    elide: wrapMode === Text.NoWrap ? Text.ElideRight : Text.ElideNone
    text: PlainTexts.title(title)
}
