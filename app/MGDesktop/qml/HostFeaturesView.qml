import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One host's settings: its name, address and status, the pairing code for a device, and the
// host's feature sections.
ScrollView {
    id: view
    objectName: "host-features"
    required property AppModel appModel
    property HostModel host
    property HostFeaturesModel model: HostFeaturesModel { host: view.host }
    clip: true

    ColumnLayout {
        width: view.availableWidth
        spacing: 10
        Label {
            objectName: "host-settings-title"
            text: view.model.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        GridLayout {
            columns: 2
            columnSpacing: 12
            Label { text: "Address"; opacity: 0.7 }
            Label { objectName: "host-settings-address"; text: view.model.address; wrapMode: Text.Wrap; Layout.fillWidth: true }
            Label { text: "Status"; opacity: 0.7 }
            Label { objectName: "host-settings-status"; text: view.model.status; wrapMode: Text.Wrap; Layout.fillWidth: true }
            Label { text: "Relay account"; opacity: 0.7 }
            Label { objectName: "host-settings-account"; text: view.model.relayAccount; Layout.fillWidth: true }
        }
        SettingRow {
            flashing: view.appModel.settingFlash.current
            setting: "pairDevice"
            Layout.fillWidth: true
            implicitHeight: pairHeader.implicitHeight
            Label { id: pairHeader; text: "Pair a device"; font.bold: true }
        }
        Button {
            objectName: "show-pairing-code-button"
            text: view.model.showCodeTitle
            enabled: view.model.isConnected
            onClicked: view.model.toggleCode()
        }
        BusyIndicator { visible: view.model.isLoadingCode; running: visible }
        Label {
            objectName: "pairing-code-error"
            visible: view.model.codeError !== ""
            text: view.model.codeError
            color: "red"
            font.pixelSize: 11
        }
        RowLayout {
            visible: view.model.inviteUrl !== ""
            spacing: 16
            QrCodeItem {
                objectName: "pairing-code-image"
                text: view.model.inviteUrl
                Layout.preferredWidth: 160
                Layout.preferredHeight: 160
                Layout.alignment: Qt.AlignTop
            }
        ColumnLayout {
            spacing: 8
            Layout.alignment: Qt.AlignTop
            TextEdit {
                objectName: "pairing-code-link"
                text: view.model.inviteUrl
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 11
                Layout.preferredWidth: 200
            }
            Label { objectName: "pairing-code-expiry"; text: view.model.inviteExpiry; font.pixelSize: 11; opacity: 0.7 }
        }
        }
        Label {
            text: view.model.pairFooter
            wrapMode: Text.Wrap
            font.pixelSize: 11
            opacity: 0.7
            Layout.fillWidth: true
        }

        // 3: updates
        SectionTitle { flashing: view.appModel.settingFlash.current; setting: "hostUpdates"; text: updates.title; name: "host-updates-header" }
        RowLayout {
            Label { objectName: "host-update-status"; text: updates.statusText; Layout.fillWidth: true }
            Button { objectName: "host-update-check"; text: "Check for Updates"; enabled: updates.isConnected && !updates.busy; onClicked: updates.check() }
            Button { objectName: "host-update-install"; text: "Update"; visible: updates.canInstall; onClicked: updates.install() }
        }
        ErrorText { text: updates.error }

        // 4: paired devices, listed while the host is connected
        SectionTitle { flashing: view.appModel.settingFlash.current; setting: "pairedDevices"; text: devices.title; name: "paired-devices-header" }
        ColumnLayout {
            objectName: devices.identifier
            visible: devices.isConnected
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: devices.rows
                delegate: RowLayout {
                    id: deviceRow
                    required property string publicKey
                    required property string title
                    required property string displayName
                    required property string detail
                    required property bool isThisDevice
                    objectName: "device-row-" + displayName
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label { text: deviceRow.title }
                        Label { text: deviceRow.detail; font.pixelSize: 11; opacity: 0.7 }
                    }
                    Button {
                        objectName: "device-remove-" + deviceRow.displayName
                        visible: !deviceRow.isThisDevice
                        text: "Remove"
                        Accessible.name: "Remove " + deviceRow.title
                        flat: true
                        palette.buttonText: "red"
                        onClicked: devices.revoke(deviceRow.publicKey)
                    }
                }
            }
            ErrorText { objectName: "paired-devices-error"; text: devices.error }
        }
        Label { text: devices.footer; font.pixelSize: 11; opacity: 0.7; wrapMode: Text.Wrap; Layout.fillWidth: true }

        // 5: import projects
        SectionTitle { flashing: view.appModel.settingFlash.current; setting: "importProjects"; text: imports.title; name: "import-projects-header" }
        Label { objectName: "import-projects-empty"; visible: imports.buttons.length === 0; text: imports.emptyText; opacity: 0.7 }
        Repeater {
            model: imports.buttons
            delegate: Button {
                required property var modelData
                objectName: "import-projects-" + modelData.source
                text: modelData.title
                Accessible.name: modelData.title
                enabled: imports.isConnected && !imports.busy
                onClicked: imports.importFrom(modelData.source)
            }
        }
        Label { visible: imports.report !== ""; text: imports.report; opacity: 0.7 }
        ErrorText { text: imports.error }

        // 6: browser control
        RowLayout {
            Layout.fillWidth: true
            SectionTitle { flashing: view.appModel.settingFlash.current; setting: "browserControl"; text: browser.title; name: "browser-control-label"; bold: false }
            Switch {
                objectName: "browser-control-toggle"
                checked: browser.enabled
                enabled: browser.isConnected && !browser.busy
                onToggled: browser.setEnabled(checked)
            }
        }
        Label { text: browser.extensionText; visible: text !== ""; font.pixelSize: 11; opacity: 0.7 }
        ErrorText { text: browser.error }

        // 7, 8, 9: host setting toggles
        HostToggle { setting: "resumeChats"; host: view.host; appModel: view.appModel }
        HostToggle { setting: "pickProjectEmojis"; host: view.host; appModel: view.appModel }

        // 9: agent sleep, once the host's settings are there
        ColumnLayout {
            objectName: "agent-sleep-section"
            visible: sleep.shown
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                SectionTitle { flashing: view.appModel.settingFlash.current; setting: "agentSleep"; text: sleep.title; name: "agent-sleep-toggle-label"; bold: false }
                Switch {
                    objectName: "agent-sleep-toggle"
                    checked: sleep.agentSleep
                    // The switch shows what the host stored, so it moves once the host answers.
                    onToggled: { sleep.setAgentSleep(checked); checked = Qt.binding(function() { return sleep.agentSleep }) }
                }
            }
            RowLayout {
                enabled: sleep.limitsEnabled
                Layout.fillWidth: true
                Label { text: sleep.maxAwakeTitle; Layout.fillWidth: true }
                Label { objectName: "max-awake-agents-value"; text: sleep.maxAwakeText; font.family: "monospace" }
                Button { objectName: "max-awake-agents-decrease"; text: "\u2212"; Accessible.name: "Fewer"; enabled: sleep.canDecrease; onClicked: sleep.step(-1) }
                Button { objectName: "max-awake-agents-increase"; text: "+"; Accessible.name: "More"; enabled: sleep.canIncrease; onClicked: sleep.step(1) }
            }
            RowLayout {
                enabled: sleep.limitsEnabled
                Layout.fillWidth: true
                Label { text: sleep.sleepAfterTitle; Layout.fillWidth: true }
                ComboBox {
                    objectName: "sleep-after-picker"
                    model: sleep.sleepAfterTexts
                    currentIndex: sleep.sleepAfterIndex
                    onActivated: function(index) {
                        sleep.setSleepAfterIndex(index);
                        currentIndex = Qt.binding(function() { return sleep.sleepAfterIndex });
                    }
                }
            }
            ErrorText { objectName: "agent-sleep-error"; text: sleep.error }
            Label { text: sleep.footer; font.pixelSize: 11; opacity: 0.7; wrapMode: Text.Wrap; Layout.fillWidth: true }
        }

        // 10: Claude accounts (no search entry of its own)
        Label { objectName: "claude-accounts-header"; text: accounts.title; font.bold: true }
        Repeater {
            model: accounts.logins
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label { text: modelData.name }
                    Label { text: modelData.email; visible: text !== ""; font.pixelSize: 11; opacity: 0.7 }
                }
                Button { text: "Log In\u2026"; enabled: accounts.isConnected; onClicked: accounts.logIn(modelData.id) }
                Button { text: "Remove"; visible: modelData.id !== ""; enabled: accounts.isConnected; onClicked: accounts.remove(modelData.id) }
            }
        }
        RowLayout {
            TextField { id: accountName; objectName: "claude-account-name"; placeholderText: "Name, e.g. Work" }
            Button {
                objectName: "claude-account-add"
                text: "Add Account\u2026"
                enabled: accounts.isConnected && accountName.text.trim() !== ""
                onClicked: { accounts.add(accountName.text); accountName.text = "" }
            }
        }
        ErrorText { text: accounts.error }

        // 11: providers
        SectionTitle { flashing: view.appModel.settingFlash.current; setting: "providers"; text: providers.title; name: "providers-header" }
        Button {
            objectName: "providers-toggle"
            text: providers.toggleTitle
            Accessible.name: providers.toggleTitle
            onClicked: providers.toggle()
        }
        Repeater {
            model: providers.expanded ? providers.providers : []
            delegate: Label {
                required property var modelData
                objectName: "provider-" + modelData.id
                text: modelData.text
            }
        }
        ErrorText { text: providers.error }

        // 12: copy-on-write workspaces
        HostToggle { setting: "cloneWorkspaces"; host: view.host; appModel: view.appModel }
        RowLayout {
            Button { objectName: "reclaim-disk-space"; text: "Reclaim Disk Space"; enabled: clone.isConnected && !clone.busy; onClicked: clone.reclaim() }
            Label { text: clone.reclaimText; opacity: 0.7 }
        }
    }

    HostUpdateModel { id: updates; host: view.host }
    PairedDevicesModel { id: devices; objectName: "paired-devices-model"; host: view.host }
    AgentSleepModel { id: sleep; objectName: "agent-sleep-model"; host: view.host }
    ImportProjectsModel { id: imports; host: view.host }
    BrowserControlModel { id: browser; objectName: "browser-control-model"; host: view.host }
    ClaudeAccountsModel { id: accounts; objectName: "claude-accounts-model"; host: view.host; app: view.appModel }
    ProvidersSectionModel { id: providers; objectName: "providers-model"; host: view.host }
    HostSettingToggleModel { id: clone; host: view.host; setting: "cloneWorkspaces" }

    component ErrorText: Label {
        visible: text !== ""
        color: "red"
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    // A section's header or label, highlighted while search flashes its setting.
    component SectionTitle: SettingRow {
        id: title
        property alias text: titleLabel.text
        property alias name: titleLabel.objectName
        property bool bold: true
        implicitHeight: titleLabel.implicitHeight
        Layout.fillWidth: true
        Label { id: titleLabel; font.bold: title.bold }
    }
    component HostToggle: ColumnLayout {
        id: row
        property alias setting: toggleModel.setting
        property alias host: toggleModel.host
        property AppModel appModel
        Layout.fillWidth: true
        HostSettingToggleModel { id: toggleModel }
        RowLayout {
            Layout.fillWidth: true
            SectionTitle { flashing: row.appModel.settingFlash.current; setting: toggleModel.setting; text: toggleModel.title; name: toggleModel.identifier + "-label"; bold: false }
            Switch {
                objectName: toggleModel.identifier
                checked: toggleModel.checked
                enabled: toggleModel.isConnected && !toggleModel.busy
                onToggled: toggleModel.setChecked(checked)
            }
        }
        Label { text: toggleModel.footer; font.pixelSize: 11; opacity: 0.7; wrapMode: Text.Wrap; Layout.fillWidth: true }
        Label { visible: toggleModel.error !== ""; text: toggleModel.error; color: "red"; font.pixelSize: 11 }
    }
}
