import QtQuick

// A symbol of the workspace screen by its name, tinted with the text colour.
Item {
    id: symbol
    property string name: ""
    property real size: 16
    property color color: palette.text
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        anchors.centerIn: parent
        width: symbol.size / 3
        height: width
        radius: width / 2
        color: symbol.color
        opacity: 0.6
    }
}
