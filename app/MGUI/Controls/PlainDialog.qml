import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A dialog whose title may come from outside (a file, host or chat name): its header is plain.
Dialog {
    id: control
    header: PlainLabel {
        title: control.title
        visible: control.title !== ""
        font.bold: true
        padding: 6
        background: Rectangle {
            x: 1; y: 1
            width: parent.width - 2
            height: parent.height - 1
            color: control.palette.window
            radius: 2
        }
    }
}
