import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An attached file that is no image: its name, and a button that shows the local copy in its
// folder (the file itself is never run). The bytes load only when the person asks for them.
Row {
    id: view
    objectName: "attachment-file"
    property HostModel host: null
    property string attachmentId: ""
    // The record says it is a video: the user's own prompt shows it inline instead.
    readonly property bool isVideo: fileSource.mimeType.startsWith("video/")
    spacing: 6
    MediaSource {
        id: fileSource
        host: view.host
        attachmentId: view.attachmentId
        fetchesFile: false
    }
    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "doc"; size: 14; color: palette.text }
    Spinner {
        anchors.verticalCenter: parent.verticalCenter
        visible: fileSource.isLoading
        running: visible
        implicitWidth: 14
        implicitHeight: 14
    }
    MediaLoadFailedView {
        anchors.verticalCenter: parent.verticalCenter
        visible: fileSource.failed
        source: fileSource
    }
    PlainLabel {
        anchors.verticalCenter: parent.verticalCenter
        title: fileSource.name !== "" ? fileSource.name : TranscriptUi.text("attachedFile")
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
    }
    ToolButton {
        objectName: "media-share"
        visible: view.attachmentId !== "" && !fileSource.isLoading
        Accessible.name: TranscriptUi.text("showInFolder")
        ToolTip.text: TranscriptUi.text("showInFolder")
        ToolTip.visible: hovered
        contentItem: Symbol { name: "folder"; size: 13; color: palette.buttonText }
        onClicked: fileSource.showInFolder()
    }
}
