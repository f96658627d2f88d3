import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A switch whose label may come from outside: shown as plain text.
Switch {
    id: control
    Accessible.name: text
    contentItem: PlainText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        title: control.text
        font: control.font
        color: control.palette.text
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1 : 0.5
    }
}
