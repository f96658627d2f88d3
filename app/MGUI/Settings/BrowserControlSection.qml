import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Browser control of one host: the switch and the state of the Chrome extension, with its install
// link while it is missing. Nothing until the host has reported its state.
ColumnLayout {
    id: section
    property alias host: browser.host
    property string label: browser.title
    property string flashing: ""
    objectName: "browser-control-section"
    visible: browser.shown
    spacing: 4
    BrowserControlModel { id: browser; objectName: "browser-control-model" }
    RowLayout {
        Layout.fillWidth: true
        SettingHeader { flashing: section.flashing; setting: "browserControl"; text: section.label; name: "browser-control-label"; bold: false; Layout.fillWidth: true }
        PlainSwitch {
            objectName: "browser-control-toggle"
            Accessible.name: section.label
            checked: browser.enabled
            onToggled: {
                browser.setEnabled(checked);
                checked = Qt.binding(function() { return browser.enabled });
            }
        }
    }
    ColumnLayout {
        objectName: "browser-extension-state"
        spacing: 2
        Layout.fillWidth: true
        RowLayout {
            spacing: 4
            Layout.fillWidth: true
            Symbol {
                name: browser.extensionSymbol
                size: 11
                color: browser.extensionState === "connected" ? "green" : stateText.color
            }
            PlainLabel {
                id: stateText
                objectName: "browser-extension-text"
                text: browser.extensionText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                font.pixelSize: 11
                color: browser.extensionState === "connected" ? "green" : palette.placeholderText
            }
        }
        Label {
            objectName: "browser-extension-install"
            visible: browser.extensionState === "missing"
            text: "<a href=\"install\">" + browser.installLinkText + "</a>"
            Accessible.name: browser.installLinkText
            textFormat: Text.StyledText
            font.pixelSize: 11
            onLinkActivated: browser.openInstallPage()
        }
    }
    HostSettingError { error: browser.error; Layout.fillWidth: true }
    SettingFooter { text: browser.footer; Layout.fillWidth: true }
}
