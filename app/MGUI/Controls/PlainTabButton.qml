import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A tab button whose text may come from outside: shown as plain text.
TabButton {
    id: control
    Accessible.name: text
    contentItem: PlainControlText { control: control; color: control.palette.windowText }
}
