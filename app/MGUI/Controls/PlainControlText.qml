import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import MossyGecko.UI

// The content of a plain-text control: its icon, when it has one, and its text as plain text
// through the title rule. Controls' own content (an IconLabel) reads tags as rich text and
// crashes on an image tag.
Item {
    id: content
    required property T.AbstractButton control
    property string text: content.control.text ?? ""
    property color color: content.control.palette.buttonText
    property int alignment: Qt.AlignCenter
    // Room kept free on either side (a menu entry's check mark and submenu arrow).
    property real leftInset: 0
    property real rightInset: 0
    readonly property bool hasIcon: String(content.control.icon.source) !== "" || content.control.icon.name !== ""
    readonly property bool iconOnly: content.control.display === T.AbstractButton.IconOnly
    readonly property bool textOnly: content.control.display === T.AbstractButton.TextOnly
    // From the parts' own sizes, not the row's: the row is cut to the room the control gives.
    implicitWidth: (icon.visible ? icon.implicitWidth : 0) + (icon.visible && label.visible ? row.spacing : 0)
                   + (label.visible ? label.implicitWidth : 0) + leftInset + rightInset
    implicitHeight: Math.max(icon.visible ? icon.implicitHeight : 0, label.visible ? label.implicitHeight : 0)

    Row {
        id: row
        spacing: content.control.spacing
        readonly property real room: Math.max(0, content.width - content.leftInset - content.rightInset)
        width: Math.min(content.implicitWidth - content.leftInset - content.rightInset, room)
        height: content.height
        x: content.leftInset + (content.alignment & Qt.AlignLeft ? 0 : (content.alignment & Qt.AlignRight ? room - width : (room - width) / 2))
        IconImage {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            visible: content.hasIcon && !content.textOnly
            source: content.control.icon.source
            name: content.control.icon.name
            sourceSize.width: content.control.icon.width
            sourceSize.height: content.control.icon.height
            color: content.control.icon.color
        }
        Text {
            id: label
            objectName: "plain-control-text"
            anchors.verticalCenter: parent.verticalCenter
            visible: !content.iconOnly && text !== ""
            width: Math.min(implicitWidth, row.room - (icon.visible ? icon.width + row.spacing : 0))
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: PlainTexts.title(content.text)
            font: content.control.font
            color: content.color
            opacity: content.control.enabled ? 1 : 0.5
        }
    }
}
