import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A notice of the chat (stopped, an error, information), shown verbatim with its symbol.
Row {
    id: view
    objectName: details.identifier || "chat-notice"
    property var details: ({})
    spacing: 6
    Accessible.name: details.text || ""
    Symbol {
        name: view.details.symbol || ""
        size: 14
        color: view.details.isError ? "#d93025" : palette.placeholderText
    }
    PlainLabel {
        width: view.width - 20
        text: view.details.text || ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: view.details.isError ? "#d93025" : palette.placeholderText
    }
}
