import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A tool tip for outside text (a link's address, a name): plain text. The attached ToolTip
// reads its text as rich text; give such text to one of these instead.
ToolTip {
    id: control
    contentItem: PlainText {
        title: control.text
        font: control.font
        wrapMode: Text.Wrap
        color: control.palette.toolTipText
    }
}
