import QtQuick
import MossyGecko.UI

// An image or video the agent shared, on the leading side.
Item {
    id: view
    objectName: "agent-media"
    property var details: ({})
    property HostModel host: null
    property var transcript: null
    property int mediaReach: 2
    implicitHeight: media.height
    Loader {
        id: media
        sourceComponent: view.details.isVideo ? video : image
    }
    Component {
        id: image
        AttachmentImageView {
            host: view.host
            transcript: view.transcript
            attachmentId: view.details.attachmentId || ""
            sourceId: view.details.sourceId || ""
            reach: view.mediaReach
            maxWidth: Math.min(view.width, 360)
        }
    }
    Component {
        id: video
        AttachmentVideoView {
            host: view.host
            transcript: view.transcript
            attachmentId: view.details.attachmentId || ""
            sourceId: view.details.sourceId || ""
            reach: view.mediaReach
        }
    }
}
