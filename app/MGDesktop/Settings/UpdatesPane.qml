import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The Updates pane: the version, the release-manifest checker and its status.
Item {
    id: pane
    objectName: "settings-updates"
    required property AppModel appModel
    readonly property UpdateController updates: appModel.updates

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        SettingRow {
            flashing: pane.appModel.settingFlash.current
            setting: "version"
            Layout.fillWidth: true
            implicitHeight: versionRow.implicitHeight
            RowLayout {
                id: versionRow
                width: parent.width
                PlainLabel { title: "Version"; Layout.fillWidth: true }
                PlainLabel { objectName: "updates-version"; title: pane.updates.version }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            PlainLabel { title: "Release manifest" }
            PlainTextField {
                objectName: "updates-manifest-url"
                Layout.fillWidth: true
                placeholderText: "https://example.com/mossy-gecko/release.json"
                text: pane.updates.manifestUrl
                onEditingFinished: pane.updates.manifestUrl = text
            }
        }
        SettingRow {
            flashing: pane.appModel.settingFlash.current
            setting: "automaticUpdates"
            Layout.fillWidth: true
            implicitHeight: autoSwitch.implicitHeight
            PlainCheckBox {
                id: autoSwitch
                objectName: "updates-automatic"
                text: "Check for updates automatically"
                checked: pane.updates.automaticallyChecks
                onToggled: pane.updates.automaticallyChecks = checked
            }
        }
        SettingRow {
            flashing: pane.appModel.settingFlash.current
            setting: "checkForUpdates"
            implicitHeight: checkButton.implicitHeight
            implicitWidth: checkButton.implicitWidth
            PlainButton {
                id: checkButton
                objectName: "updates-check"
                text: "Check for Updates\u2026"
                enabled: !pane.updates.isChecking
                onClicked: pane.updates.checkForUpdatesLater()
            }
        }
        PlainLabel {
            objectName: "updates-status"
            visible: text !== ""
            text: pane.updates.status
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        PlainLabel {
            objectName: "updates-footer"
            text: "Updates come from mossy.gecko. The app only tells you of a new release; install it with your package manager."
            opacity: 0.7
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
