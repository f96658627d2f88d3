import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A menu entry whose text may come from outside: shown as plain text, beside the check mark and
// the submenu arrow where it has them.
MenuItem {
    id: control
    Accessible.name: text
    contentItem: PlainControlText {
        control: control
        alignment: Qt.AlignLeft
        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        leftInset: control.mirrored ? arrowPadding : indicatorPadding
        rightInset: control.mirrored ? indicatorPadding : arrowPadding
        color: control.down || control.highlighted ? control.palette.highlightedText : control.palette.text
    }
}
