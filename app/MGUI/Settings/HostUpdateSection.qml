import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The host's version and install kind; on a host that updates itself, the available release, the
// update and check buttons, the host's progress and failures, and the automatic-check toggle.
ColumnLayout {
    id: section
    property alias host: updates.host
    property string header: updates.title
    property string flashing: ""
    objectName: "host-update-section"
    visible: updates.shown
    spacing: 8
    HostUpdateModel { id: updates; objectName: "host-update-model" }
    SettingHeader { flashing: section.flashing; setting: "hostUpdates"; text: section.header; name: "host-updates-header"; Layout.fillWidth: true }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        PlainLabel { objectName: "host-version"; title: updates.versionText; Layout.fillWidth: true }
        PlainLabel { objectName: "host-install-kind"; title: updates.installText; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
    }
    ColumnLayout {
        visible: updates.updatesItself
        spacing: 8
        Layout.fillWidth: true
        RowLayout {
            visible: updates.availableText !== ""
            Layout.fillWidth: true
            Symbol { name: "arrow.down.circle"; size: 13; color: palette.highlight }
            PlainLabel { objectName: "host-update-available"; title: updates.availableText; Layout.fillWidth: true }
            PlainButton {
                objectName: "host-update-install"
                text: updates.updateTitle
                Accessible.name: updates.updateTitle
                highlighted: true
                enabled: updates.canAct
                onClicked: updates.install()
            }
        }
        ProgressBar {
            objectName: "host-update-progress"
            visible: updates.progressKind === "bar" || updates.progressKind === "indeterminate"
            indeterminate: updates.progressKind === "indeterminate"
            value: updates.progressValue
            Accessible.name: updates.progressText
            Layout.fillWidth: true
        }
        PlainLabel {
            visible: updates.progressKind === "bar"
            title: updates.progressText + "  " + updates.downloadedText
            font.pixelSize: 11
            opacity: 0.7
        }
        RowLayout {
            objectName: "host-update-progress-row"
            visible: updates.progressKind === "spinner" || updates.progressKind === "text"
            spacing: 6
            Spinner { visible: updates.progressKind === "spinner"; running: visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
            PlainLabel { objectName: "host-update-progress-text"; title: updates.progressText; font.pixelSize: 11; opacity: 0.7; Layout.fillWidth: true }
        }
        HostSettingError { objectName: "host-update-host-error"; error: updates.hostError; Layout.fillWidth: true }
        RowLayout {
            PlainButton {
                objectName: "host-update-check"
                text: updates.checkTitle
                Accessible.name: updates.checkTitle
                enabled: updates.canAct
                onClicked: updates.check()
            }
            Spinner { visible: updates.checking; running: visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
        }
        HostSettingError { objectName: "host-update-error"; error: updates.error; Layout.fillWidth: true }
        HostSettingRow {
            id: automatic
            host: updates.host
            setting: "checkForUpdates"
            flashing: section.flashing
            visible: automatic.model.shown
            Layout.fillWidth: true
        }
        SettingFooter { text: updates.footer; Layout.fillWidth: true }
    }
}
