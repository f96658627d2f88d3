import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The key combination of one of the app's shortcuts, the Linux way ("Ctrl+F"), next to the
// control it triggers; `shortcut` is its name in the shortcut table.
PlainLabel {
    id: hint
    property string shortcut: ""
    title: AppShortcuts.sequence(hint.shortcut)
    visible: text !== ""
    font.pixelSize: 11
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.35)
    Accessible.name: text
}
