import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A list row whose text may come from outside: shown as plain text.
ItemDelegate {
    id: control
    Accessible.name: text
    contentItem: PlainControlText {
        control: control
        alignment: Qt.AlignLeft
        color: control.highlighted ? control.palette.highlightedText : control.palette.text
    }
}
