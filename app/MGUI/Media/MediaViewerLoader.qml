import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Makes the media viewer when a media view opens it, and lets it go when it closes.
Loader {
    id: loader
    property HostModel host: null
    property MediaViewerModel model: null
    active: false
    function open(viewerModel) {
        loader.model = viewerModel;
        loader.active = true;
    }
    sourceComponent: MediaViewer {
        host: loader.host
        model: loader.model
        onClosed: loader.active = false
        Component.onCompleted: open()
    }
}
