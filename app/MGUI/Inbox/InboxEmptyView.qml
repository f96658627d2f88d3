import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A placeholder: a symbol, a title and a description, centred. The inbox's empty state by default.
ColumnLayout {
    id: view
    property string title: "No unread messages"
    property string description: "Agents message you here when you ask to be told about something or they need your decision."
    property string symbol: "tray"
    objectName: "inbox-empty"
    spacing: 8
    Accessible.name: view.title

    Symbol {
        Layout.alignment: Qt.AlignHCenter
        name: view.symbol
        size: 36
        color: view.palette.placeholderText
    }
    PlainLabel {
        Layout.alignment: Qt.AlignHCenter
        title: view.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.maximumWidth: 320
        Layout.alignment: Qt.AlignHCenter
        horizontalAlignment: Text.AlignHCenter
        text: view.description
        wrapMode: Text.Wrap
        color: view.palette.placeholderText
    }
}
