import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// Starts a chat or a terminal outside workspaces on a connected host, then shows it in the Chats
// section. Choices, defaults and the request are the sheet model's.
SheetDialog {
    id: sheet
    firstField: hostPicker
    defaultButton: startButton
    required property AppModel appModel
    objectName: "new-free-chat-sheet"
    title: model.title
    modal: true
    width: 360
    property NewFreeChatSheetModel model: NewFreeChatSheetModel {
        appModel: sheet.appModel
        onFinished: sheet.close()
    }
    onAboutToShow: model.shown()

    GridLayout {
        anchors.fill: parent
        columns: 2
        columnSpacing: 12
        rowSpacing: 8
        PlainLabel { title: sheet.model.kindLabel }
        RowLayout {
            objectName: "free-chat-kind-picker"
            spacing: 0
            Repeater {
                model: sheet.model.kinds
                SymbolButton {
                    required property var modelData
                    objectName: "free-chat-kind-" + modelData.id
                    text: modelData.title
                    symbol: modelData.symbol
                    checkable: true
                    checked: sheet.model.kind === modelData.id
                    onClicked: sheet.model.kind = modelData.id
                }
            }
        }
        PlainLabel { text: sheet.model.hostLabel }
        PlainComboBox {
            id: hostPicker
            objectName: "free-chat-host-picker"
            Layout.fillWidth: true
            Accessible.name: sheet.model.hostLabel
            model: sheet.model.hosts
            textRole: "title"
            valueRole: "id"
            currentIndex: indexOfValue(sheet.model.hostId)
            onActivated: sheet.model.hostId = currentValue
        }
        PlainLabel { visible: sheet.model.showsAgentPicker; title: sheet.model.agentLabel }
        PlainComboBox {
            objectName: "free-chat-agent-picker"
            visible: sheet.model.showsAgentPicker
            Layout.fillWidth: true
            Accessible.name: sheet.model.agentLabel
            model: sheet.model.agents
            textRole: "title"
            valueRole: "id"
            currentIndex: indexOfValue(sheet.model.agentId)
            onActivated: sheet.model.agentId = currentValue
        }
        PlainLabel { visible: sheet.model.showsAccountPicker; title: sheet.model.accountLabel }
        PlainComboBox {
            objectName: "free-chat-account-picker"
            visible: sheet.model.showsAccountPicker
            Layout.fillWidth: true
            Accessible.name: sheet.model.accountLabel
            model: sheet.model.accounts
            textRole: "title"
            valueRole: "id"
            currentIndex: indexOfValue(sheet.model.accountTag)
            onActivated: sheet.model.accountTag = currentValue
        }
        PlainLabel {
            objectName: "free-chat-error"
            visible: sheet.model.error !== ""
            text: sheet.model.error
            color: "red"
            wrapMode: Text.Wrap
            Layout.columnSpan: 2
            Layout.fillWidth: true
        }
    }
    footer: DialogButtonBox {
        PlainButton {
            text: "Cancel"
            Accessible.name: text
            onClicked: sheet.reject()
        }
        PlainButton {
            id: startButton
            objectName: "start-free-chat"
            text: sheet.model.startTitle
            Accessible.name: text
            highlighted: true
            enabled: sheet.model.canStart
            onClicked: sheet.model.startLater()
        }
    }
}
