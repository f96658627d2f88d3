import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The friends sheet over the window while the friends model holds one: add a friend, ask a
// friend, accept an invitation or create a handle, with the last failure along the bottom.
SheetDialog {
    id: sheet
    objectName: "friends-sheet"
    required property AppModel appModel
    readonly property alias form: sheetForm
    title: sheetForm.title
    modal: true
    width: 480
    height: Math.max(380, implicitHeight)
    visible: sheetForm.kind !== ""
    closePolicy: Popup.CloseOnEscape
    onClosed: sheetForm.close()

    FriendSheetForm {
        id: sheetForm
        appModel: sheet.appModel
    }

    contentItem: ColumnLayout {
        spacing: 8
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: sheetForm.kind === "addFriend" ? addFriend
                           : sheetForm.kind === "ask" ? ask
                           : sheetForm.kind === "invite" ? invite
                           : sheetForm.kind === "createHandle" ? createHandle : null
        }
        PlainLabel {
            objectName: "friends-sheet-error"
            visible: sheetForm.errorText !== ""
            text: sheetForm.errorText
            color: "red"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.margins: 8
        }
    }

    footer: DialogButtonBox {
        PlainButton {
            objectName: "friends-sheet-close"
            text: sheetForm.texts.close
            Accessible.name: text
            onClicked: sheet.reject()
        }
    }

    Component {
        id: addFriend
        ColumnLayout {
            objectName: "add-friend-form"
            spacing: 6
            FriendsSectionHeader { text: sheetForm.texts.findHeader }
            PlainTextField {
                objectName: "friend-search-field"
                Layout.fillWidth: true
                Accessible.name: sheetForm.texts.handleLabel
                placeholderText: sheetForm.texts.handlePlaceholder
                inputMethodHints: Qt.ImhNoPredictiveText
                text: sheetForm.query
                onTextEdited: sheetForm.query = text
            }
            Repeater {
                model: sheetForm.results
                delegate: RowLayout {
                    id: result
                    required property int index
                    required property string title
                    required property bool added
                    required property string name
                    Layout.fillWidth: true
                    PlainLabel { title: result.title; Layout.fillWidth: true }
                    PlainLabel {
                        visible: result.added
                        title: sheetForm.texts.added
                        color: sheet.palette.placeholderText
                    }
                    PlainButton {
                        objectName: result.name
                        visible: !result.added
                        text: sheetForm.texts.add
                        Accessible.name: text
                        onClicked: sheetForm.add(result.index)
                    }
                }
            }
            FriendsSectionHeader { text: sheetForm.texts.inviteHeader }
            PlainTextField {
                objectName: "friend-invite-email-field"
                Layout.fillWidth: true
                Accessible.name: sheetForm.texts.emailLabel
                placeholderText: sheetForm.texts.emailLabel
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhEmailCharactersOnly
                text: sheetForm.email
                onTextEdited: sheetForm.email = text
            }
            PlainButton {
                objectName: "friend-invite-button"
                text: sheetForm.texts.sendInvite
                Accessible.name: text
                enabled: sheetForm.canSendInvite
                onClicked: sheetForm.sendInvite()
            }
            PlainLabel {
                objectName: "friend-invited"
                visible: text !== ""
                title: sheetForm.invitedFooter
                font.pixelSize: 11
                color: sheet.palette.placeholderText
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: ask
        ColumnLayout {
            objectName: "ask-friend-form"
            spacing: 6
            FriendsSectionHeader { text: sheetForm.texts.sharedHeader }
            Spinner {
                visible: !sheetForm.projectsLoaded
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            PlainLabel {
                objectName: "ask-no-projects"
                visible: sheetForm.projectsLoaded && sheetForm.projects.count === 0
                text: sheetForm.noProjectsText
                color: sheet.palette.placeholderText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            PlainComboBox {
                objectName: "ask-project-picker"
                visible: sheetForm.projectsLoaded && sheetForm.projects.count > 0
                Layout.fillWidth: true
                Accessible.name: sheetForm.texts.projectLabel
                model: sheetForm.projects
                textRole: "line"
                currentIndex: sheetForm.projectIndex
                onActivated: (index) => sheetForm.projectIndex = index
            }
            FriendsSectionHeader { text: sheetForm.texts.messageHeader }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.max(message.implicitHeight, 64), 160)
                PlainTextArea {
                    id: message
                    objectName: "ask-message-field"
                    Accessible.name: sheetForm.texts.messageLabel
                    placeholderText: sheetForm.messagePlaceholder
                    wrapMode: TextEdit.Wrap
                    text: sheetForm.message
                    onTextChanged: if (text !== sheetForm.message) sheetForm.message = text
                }
            }
            PlainButton {
                objectName: "ask-send-button"
                text: sheetForm.title
                Accessible.name: text
                highlighted: true
                enabled: sheetForm.canAsk
                onClicked: sheetForm.ask()
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: invite
        ColumnLayout {
            objectName: "friend-invite-form"
            spacing: 6
            RowLayout {
                spacing: 6
                Symbol { name: sheetForm.texts.inviteSymbol; size: 16; color: sheet.palette.text }
                PlainLabel {
                    objectName: "friend-invite-title"
                    title: sheetForm.invitedBy
                    font.weight: Font.DemiBold
                }
            }
            PlainLabel {
                objectName: "friend-invite-claim"
                text: sheetForm.claimNote
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: sheet.palette.placeholderText
                Layout.fillWidth: true
            }
            FriendsHostPicker { form: sheetForm }
            FriendsSectionHeader {
                visible: sheetForm.needsHandle
                text: sheetForm.texts.createFirst
            }
            HandleFields {
                visible: sheetForm.needsHandle
                form: sheetForm
            }
            PlainButton {
                objectName: "friend-invite-accept"
                text: sheetForm.texts.acceptInvite
                Accessible.name: text
                highlighted: true
                enabled: sheetForm.canAccept
                onClicked: sheetForm.accept()
            }
            Item { Layout.fillHeight: true }
        }
    }

    Component {
        id: createHandle
        ColumnLayout {
            CreateHandleForm { form: sheetForm; Layout.fillWidth: true }
            Item { Layout.fillHeight: true }
        }
    }
}
