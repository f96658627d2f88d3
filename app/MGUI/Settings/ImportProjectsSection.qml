import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Importing Orca's and Paseo's projects into one host: one button per tool the host found, one
// import at a time, and the host's report.
ColumnLayout {
    id: section
    property alias host: imports.host
    property string header: imports.title
    property string flashing: ""
    objectName: "import-projects-section"
    spacing: 8
    ImportProjectsModel { id: imports; objectName: "import-projects-model" }
    SettingHeader { flashing: section.flashing; setting: "importProjects"; text: section.header; name: "import-projects-header"; Layout.fillWidth: true }
    PlainLabel { objectName: "import-projects-empty"; visible: imports.buttons.length === 0; text: imports.emptyText; wrapMode: Text.Wrap; opacity: 0.7; Layout.fillWidth: true }
    RowLayout {
        visible: imports.buttons.length > 0
        Repeater {
            model: imports.buttons
            delegate: PlainButton {
                required property var modelData
                objectName: "import-" + modelData.source
                text: modelData.title
                Accessible.name: modelData.title
                enabled: !imports.importing
                onClicked: imports.importFrom(modelData.source)
            }
        }
        Spinner { visible: imports.importing; running: visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
    }
    HostSettingError { error: imports.outcomeError; Layout.fillWidth: true }
    PlainLabel { objectName: "import-summary"; visible: text !== ""; text: imports.summary; wrapMode: Text.Wrap; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
    Repeater {
        model: imports.failures
        delegate: PlainLabel { required property string modelData; text: modelData; color: "red"; font.pixelSize: 11; wrapMode: Text.Wrap; Layout.fillWidth: true }
    }
    SettingFooter { text: imports.footer; Layout.fillWidth: true }
}
