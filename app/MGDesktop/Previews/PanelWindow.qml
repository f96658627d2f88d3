import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// The newest agent panel of this computer on its own, or a word that there is none yet.
ApplicationWindow {
    id: window
    objectName: "panel-window"
    required property AppModel appModel
    title: "Panel"
    width: 900
    height: 760
    visible: true

    NewestPanel {
        id: newest
        appModel: window.appModel
    }
    PlainLabel {
        objectName: "panel-window-empty"
        anchors.centerIn: parent
        visible: newest.panelId === ""
        title: newest.emptyText
        opacity: 0.6
    }
    AgentPanelView {
        anchors.fill: parent
        visible: newest.panelId !== ""
        host: newest.host
        panelId: newest.panelId
        onOpenLink: (link) => newest.openLink(link)
    }
}
