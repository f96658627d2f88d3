import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A button whose text may come from outside: shown as plain text.
Button {
    id: control
    Accessible.name: text
    contentItem: PlainControlText { control: control }
}
