import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Copy-on-write workspaces of one host: the setting's toggle and the one-off reclaim of disk
// space, with its summary and what it skipped. Nothing until the host's settings load.
ColumnLayout {
    id: section
    property alias host: clone.host
    property string label: clone.title
    property string flashing: ""
    objectName: "clone-workspaces-section"
    visible: clone.shown
    spacing: 8
    CloneWorkspacesModel { id: clone; objectName: "clone-workspaces-model" }
    HostSettingRow { host: clone.host; setting: "cloneWorkspaces"; label: section.label; flashing: section.flashing; Layout.fillWidth: true }
    RowLayout {
        PlainButton {
            objectName: "reclaim-disk-space"
            text: clone.reclaimTitle
            Accessible.name: clone.reclaimTitle
            enabled: !clone.reclaiming
            onClicked: clone.reclaim()
        }
        Spinner { visible: clone.reclaiming; running: visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
    }
    HostSettingError { error: clone.outcomeError; Layout.fillWidth: true }
    PlainLabel { objectName: "reclaim-summary"; visible: text !== ""; text: clone.summary; wrapMode: Text.Wrap; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
    Repeater {
        model: clone.skipped
        delegate: PlainLabel { required property string modelData; title: modelData; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
    }
    SettingFooter { text: clone.footer; Layout.fillWidth: true }
}
