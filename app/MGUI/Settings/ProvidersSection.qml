import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The providers setting of one host: the agents New Chat offers and the sheet that manages them.
// Its rows show while the host is connected.
ColumnLayout {
    id: section
    property alias host: summary.host
    property string header: summary.title
    property string flashing: ""
    objectName: "providers-section"
    spacing: 8
    ProvidersListModel { id: summary; objectName: "providers-summary-model"; autoLoad: false }
    SettingHeader { flashing: section.flashing; setting: "providers"; text: section.header; name: "providers-header"; Layout.fillWidth: true }
    RowLayout {
        visible: summary.isConnected
        Layout.fillWidth: true
        PlainLabel { title: summary.texts.inNewChat; opacity: 0.7 }
        PlainLabel { objectName: "providers-in-new-chat"; text: summary.newChatAgents; wrapMode: Text.Wrap; Layout.fillWidth: true }
    }
    PlainButton {
        objectName: "manage-providers"
        visible: summary.isConnected
        text: summary.texts.manage
        Accessible.name: text
        onClicked: sheet.open()
    }
    SettingFooter { text: summary.footer; Layout.fillWidth: true }

    Popup {
        id: sheet
        objectName: "providers-sheet"
        modal: true
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? Math.max(0, (parent.height - height) / 2) : 0
        width: Math.min(parent ? parent.width - 40 : 560, 620)
        height: Math.min(parent ? parent.height - 40 : 520, 640)
        // Not dismissed from outside while the list's request runs.
        closePolicy: providers.model.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
        ColumnLayout {
            anchors.fill: parent
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                // Each opening makes the list anew, which loads afresh; closing drops it.
                ProvidersView { id: providers; host: sheet.visible ? section.host : null; width: sheet.availableWidth }
            }
            PlainButton {
                objectName: "providers-done"
                text: summary.texts.done
                Accessible.name: text
                Layout.alignment: Qt.AlignRight
                onClicked: sheet.close()
            }
        }
    }
}
