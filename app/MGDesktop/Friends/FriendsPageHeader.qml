import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The title row of a friends page, with the way back to the page under it.
RowLayout {
    id: header
    property string title
    property bool showsBack: false
    property string backTitle: "Back"
    signal back()
    spacing: 8
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.rightMargin: 16
    Layout.topMargin: 10
    Layout.bottomMargin: 6
    ToolButton {
        objectName: "friends-back"
        visible: header.showsBack
        Accessible.name: header.backTitle
        onClicked: header.back()
        contentItem: Symbol { name: "chevron.left"; size: 15; color: header.palette.buttonText }
    }
    PlainLabel {
        objectName: "friends-page-title"
        title: header.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
}
