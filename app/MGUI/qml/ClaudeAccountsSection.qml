import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The Claude logins of one host, in the order new chats take them: the first one marked, usage
// rings, log in, remove after a confirmation, reorder by the row's menu, and add by name.
// `terminalOpened` hands the login terminal the host opened to the embedding screen.
ColumnLayout {
    id: section
    property alias host: accounts.host
    property string header: accounts.title
    readonly property ClaudeAccountsModel model: accounts
    signal terminalOpened(string hostId, int terminalId)
    objectName: "claude-accounts-section"
    spacing: 8
    ClaudeAccountsModel {
        id: accounts
        objectName: "claude-accounts-model"
        onTerminalOpened: function(hostId, terminalId) { section.terminalOpened(hostId, terminalId) }
    }
    Label { objectName: "claude-accounts-header"; text: section.header; font.bold: true }
    Repeater {
        model: accounts.logins
        delegate: RowLayout {
            id: login
            required property int index
            required property string entryId
            required property string name
            required property string email
            required property bool isFirst
            required property bool isMain
            required property bool canMoveUp
            required property bool canMoveDown
            required property bool hasUsage
            required property double usage
            required property string usageText
            objectName: "claude-account-" + name
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                RowLayout {
                    spacing: 6
                    Label { text: login.name }
                    Label {
                        objectName: "claude-account-first"
                        visible: login.isFirst
                        text: accounts.texts.newChats
                        font.pixelSize: 10
                        opacity: 0.7
                        leftPadding: 5
                        rightPadding: 5
                        topPadding: 1
                        bottomPadding: 1
                        background: Rectangle { radius: height / 2; color: palette.mid; opacity: 0.4 }
                    }
                }
                Label { text: login.email; font.pixelSize: 11; opacity: 0.7 }
            }
            ProgressBar {
                visible: login.hasUsage
                value: login.usage
                Accessible.name: login.usageText
                Layout.preferredWidth: 40
            }
            Label { visible: login.hasUsage; text: login.usageText; font.pixelSize: 11; opacity: 0.7 }
            Button {
                objectName: "claude-account-login-" + login.name
                text: accounts.texts.logIn
                Accessible.name: text
                onClicked: accounts.logIn(login.entryId)
            }
            Button {
                objectName: "claude-account-remove-" + login.name
                visible: !login.isMain
                text: accounts.texts.remove
                Accessible.name: text
                palette.buttonText: "red"
                onClicked: accounts.beginRemove(login.entryId)
            }
            SymbolButton {
                objectName: "claude-account-menu-" + login.name
                symbol: "ellipsis"
                flat: true
                Accessible.name: accounts.texts.order
                onClicked: orderMenu.popup()
                Menu {
                    id: orderMenu
                    MenuItem { text: accounts.texts.moveUp; enabled: login.canMoveUp; onTriggered: accounts.moveUp(login.index) }
                    MenuItem { text: accounts.texts.moveDown; enabled: login.canMoveDown; onTriggered: accounts.moveDown(login.index) }
                }
            }
        }
    }
    Button {
        objectName: "claude-account-add"
        text: accounts.texts.add
        Accessible.name: text
        onClicked: accounts.beginAdd()
    }
    HostSettingError { objectName: "claude-accounts-error"; error: accounts.error; Layout.fillWidth: true }
    SettingFooter { text: accounts.footer; Layout.fillWidth: true }

    Popup {
        objectName: "claude-account-add-alert"
        visible: accounts.addsAccount
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        onClosed: if (accounts.addsAccount) accounts.cancelAdd()
        ColumnLayout {
            spacing: 8
            Label { text: accounts.addTitle; font.bold: true }
            Label { text: accounts.addMessage; wrapMode: Text.Wrap; Layout.preferredWidth: 320 }
            TextField {
                objectName: "claude-account-name"
                placeholderText: accounts.namePrompt
                Accessible.name: placeholderText
                text: accounts.name
                onTextEdited: accounts.name = text
                Layout.fillWidth: true
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button { text: accounts.texts.cancel; Accessible.name: text; onClicked: accounts.cancelAdd() }
                Button { objectName: "claude-account-add-confirm"; text: accounts.texts.add; Accessible.name: text; highlighted: true; onClicked: accounts.confirmAdd() }
            }
        }
    }
    Popup {
        objectName: "claude-account-remove-alert"
        visible: accounts.removing !== ""
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        onClosed: if (accounts.removing !== "") accounts.cancelRemove()
        ColumnLayout {
            spacing: 8
            Label { text: accounts.removeTitle; font.bold: true }
            Label { text: accounts.removeMessage; wrapMode: Text.Wrap; Layout.preferredWidth: 320 }
            RowLayout {
                Item { Layout.fillWidth: true }
                Button { text: accounts.texts.cancel; Accessible.name: text; onClicked: accounts.cancelRemove() }
                Button { objectName: "claude-account-remove-confirm"; text: accounts.texts.remove; Accessible.name: text; palette.buttonText: "red"; onClicked: accounts.confirmRemove() }
            }
        }
    }
}
