import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One group of the schedule editor's form: an optional header, the rows on a rounded card, and
// an optional footnote under it.
ColumnLayout {
    id: section
    property string header
    property string footer
    default property alias rows: card.data
    spacing: 4

    PlainLabel {
        visible: section.header !== ""
        title: section.header
        font.pixelSize: 11
        font.weight: Font.DemiBold
        opacity: 0.7
        leftPadding: 4
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 20
        radius: 8
        color: section.palette.base
        border.color: section.palette.mid
        border.width: 1
        ColumnLayout {
            id: card
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 8
        }
    }
    PlainLabel {
        visible: section.footer !== ""
        text: section.footer
        wrapMode: Text.Wrap
        font.pixelSize: 11
        opacity: 0.7
        leftPadding: 4
        Layout.fillWidth: true
    }
}
