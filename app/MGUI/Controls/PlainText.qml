import QtQuick
import MossyGecko.UI

// A bare Text for outside text: plain, elided at its width on one line; `title` as for PlainLabel.
Text {
    property string title
    textFormat: Text.PlainText
    elide: wrapMode === Text.NoWrap ? Text.ElideRight : Text.ElideNone
    text: PlainTexts.title(title)
}
