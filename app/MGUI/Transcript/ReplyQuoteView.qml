import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The quoted passage of a reply: italic, behind a tinted bar, scrolling past 140 points.
Item {
    id: quoteView
    objectName: "reply-quote"
    property string quote
    implicitHeight: Math.min(140, text.implicitHeight)
    implicitWidth: 300
    Rectangle {
        width: 3
        height: parent.height
        radius: 1.5
        color: quoteView.palette.highlight
    }
    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 10
        contentHeight: text.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}
        PlainLabel {
            id: text
            width: parent.width
            text: quoteView.quote
            wrapMode: Text.Wrap
            font.italic: true
            color: quoteView.palette.placeholderText
        }
    }
}
