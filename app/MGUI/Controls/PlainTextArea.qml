import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A text area whose hint may come from outside: its hint is drawn as plain text.
TextArea {
    id: control
    Component.onCompleted: PlainTexts.plainHints(control)
}
