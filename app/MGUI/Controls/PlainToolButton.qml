import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A tool button whose text may come from outside: shown as plain text.
ToolButton {
    id: control
    Accessible.name: text
    contentItem: PlainControlText { control: control }
}
