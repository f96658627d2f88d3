import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An attached file that is no image: its name, and a button that shows the local copy in its
// folder (the file itself is never run).
Row {
    id: view
    objectName: "attachment-file"
    property HostModel host: null
    property string attachmentId: ""
    spacing: 6
    MediaSource {
        id: source
        host: view.host
        attachmentId: view.attachmentId
    }
    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "doc"; size: 14; color: palette.text }
    PlainLabel {
        anchors.verticalCenter: parent.verticalCenter
        title: source.name !== "" ? source.name : TranscriptUi.text("attachedFile")
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
    }
    ToolButton {
        objectName: "media-share"
        visible: source.name !== ""
        Accessible.name: TranscriptUi.text("showInFolder")
        ToolTip.text: TranscriptUi.text("showInFolder")
        ToolTip.visible: hovered
        contentItem: Symbol { name: "folder"; size: 13; color: palette.buttonText }
        onClicked: source.showInFolder()
    }
}
