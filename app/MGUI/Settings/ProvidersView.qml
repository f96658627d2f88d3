import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The providers of one host: search, rescan, catalogue update and a custom agent, one row per
// provider, and the editor. Disabled while a request runs or the host is away.
ColumnLayout {
    id: view
    property alias host: list.host
    readonly property ProvidersListModel model: list
    objectName: "providers-view"
    spacing: 8
    ProvidersListModel { id: list; objectName: "providers-list-model" }

    ColumnLayout {
        visible: list.editor === null && list.confirmingInstall === ""
        enabled: !list.busy && list.isConnected
        spacing: 8
        Layout.fillWidth: true
        Layout.fillHeight: true
        PlainTextField {
            objectName: "provider-search"
            placeholderText: list.texts.search
            Accessible.name: placeholderText
            text: list.query
            onTextEdited: list.query = text
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            PlainButton { objectName: "rescan-providers"; text: list.texts.rescan; Accessible.name: text; flat: true; onClicked: list.load(false) }
            PlainButton { objectName: "update-catalog"; text: list.texts.updateCatalog; Accessible.name: text; flat: true; onClicked: list.load(true) }
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "add-custom-provider"; text: list.texts.addCustom; Accessible.name: text; flat: true; onClicked: list.addCustom() }
        }
        ProgressBar { visible: list.busy; indeterminate: true; Layout.fillWidth: true }
        HostSettingError { objectName: "providers-error"; error: list.error; Layout.fillWidth: true }
        ListView {
            objectName: "providers-list"
            model: list.rows
            clip: true
            spacing: 4
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            delegate: ProviderRow {
                width: ListView.view.width
                texts: list.texts
                onInstall: list.install(id)
                onConfigure: list.configure(id)
            }
        }
        SettingFooter { text: list.listFooter; Layout.fillWidth: true }
    }

    // An agent without a checksum installs only once the person has accepted the risk.
    ColumnLayout {
        objectName: "provider-install-confirmation"
        visible: list.confirmingInstall !== ""
        spacing: 8
        Layout.fillWidth: true
        PlainLabel { title: list.confirmTitle; font.bold: true }
        PlainLabel { objectName: "provider-install-risk"; text: list.confirmText; wrapMode: Text.Wrap; Layout.fillWidth: true }
        RowLayout {
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "provider-install-cancel"; text: list.texts.cancel; Accessible.name: text; onClicked: list.cancelInstall() }
            PlainButton { objectName: "provider-install-confirm"; text: list.texts.installAnyway; Accessible.name: text; onClicked: list.confirmInstall() }
        }
    }

    Loader {
        active: list.editor !== null
        visible: active
        Layout.fillWidth: true
        sourceComponent: ProviderEditor {
            editor: list.editor
            onCancelled: list.closeEditor()
        }
    }
}
