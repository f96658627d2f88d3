import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The card under a chat's transcript: chips, the text, the control row with attach and send or
// stop, the suggestion list rising above it, and the reply sheet while a reply is written. It
// keeps the composer and the chat's stored draft in step (the chat view loads the commands). A
// friend's chat gets the reduced card: text, send and its error only.
Item {
    id: view
    objectName: "composer-view"
    property HostModel host: null
    property string sessionId: ""
    // The window's composers, so a draft survives switching chats; the view keeps its own without.
    property ComposerDrafts drafts: null
    // A friend's chat takes text only: no attach button, nothing dropped in.
    readonly property bool isFriendChat: ctl.isFriendChat
    property bool attachments: !isFriendChat
    readonly property alias controller: ctl
    readonly property ComposerModel composer: ctl.composer
    // Where the chat's popovers and menus give the keys back once they close: the text.
    readonly property Item keysTarget: text.editor
    // Slots the chat screen fills with the chat's bars and buttons (limit retry, settings, usage,
    // keep in review).
    property alias barSlot: bars.data
    property alias controlsSlot: extraControls.data
    signal openSession(string sessionId)
    signal openTerminal(int terminalId)

    implicitWidth: 860
    implicitHeight: card.implicitHeight + 16

    ChatController {
        id: ctl
        host: view.host
        sessionId: view.sessionId
        drafts: view.drafts
        onOpenSessionRequested: id => view.openSession(id)
        onTerminalRequested: id => view.openTerminal(id)
    }

    // Only the composer being written in answers it: a window may hold several. Ctrl+Return is
    // the text field's own key, so an open question card's shortcut does not make it ambiguous.
    Shortcut {
        sequence: "Ctrl+."
        enabled: !view.isFriendChat && ctl.isTurnActive && text.editor.activeFocus
        onActivated: ctl.stop()
    }

    SlashCommandList {
        id: popup
        suggestions: ctl.suggestions
        x: card.x + 14
        width: card.width - 28
        y: card.y - height - 8
        z: 2
    }

    Rectangle {
        id: card
        objectName: "composer-card"
        width: Math.min(860, view.width - 40)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        implicitHeight: column.implicitHeight + 28
        height: implicitHeight
        radius: 20
        color: view.palette.base
        border.color: view.palette.mid
        border.width: 1

        Column {
            id: column
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8
            Column {
                id: bars
                width: parent.width
                spacing: 8
                // From the record, not the bar's effective visibility: that is false while this
                // column is hidden, so a limit reached with the composer open never showed.
                readonly property bool showsRetry: !view.isFriendChat && limitRetry.model.visible
                visible: showsRetry || children.length > 1
                LimitRetryBar {
                    id: limitRetry
                    visible: bars.showsRetry
                    host: view.host
                    sessionId: view.sessionId
                    composer: ctl.composer
                }
            }
            ComposerChips { width: parent.width; visible: !view.isFriendChat && count > 0; chips: ctl.chips; field: text.editor }
            ComposerTextField {
                id: text
                width: parent.width
                composer: ctl.composer
                suggestions: ctl.suggestions
                chat: ctl
                prompt: view.isFriendChat ? ctl.friendComposerPrompt : ctl.placeholder
                identifier: "composer-field"
                onSubmit: ctl.send()
            }
            // A layout, not a positioner: the error and the room after it are sized from the
            // row's width, never from an x the positioner left from an earlier error.
            RowLayout {
                id: controls
                objectName: "composer-controls"
                width: parent.width
                height: 24
                spacing: 12
                AttachButton {
                    objectName: "attach-button"
                    visible: view.attachments
                    composer: ctl.composer
                }
                SessionSettingsButton {
                    id: settings
                    visible: !view.isFriendChat && model.visible
                    // Whole pixels: the layout rounds the width it gives.
                    maximumWidth: Math.max(80, Math.floor(controls.width / 3))
                    host: view.host
                    sessionId: view.sessionId
                    composer: ctl.composer
                    keysReturnTo: text.editor
                }
                PlainLabel {
                    id: error
                    objectName: "composer-error"
                    visible: ctl.composer !== null && ctl.composer.hasError
                    title: ctl.composer ? ctl.composer.error : ""
                    color: "red"
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    // Its own width at most; less when the row has less room, down to nothing.
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: implicitWidth
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    TapHandler { onTapped: ctl.composer.clearError() }
                    // A cut error reads whole on hover.
                    HoverHandler { id: errorHover }
                    PlainToolTip {
                        objectName: "composer-error-whole"
                        visible: errorHover.hovered && error.truncated
                        text: error.title
                        width: Math.min(implicitWidth, Math.max(200, view.width - 24))
                    }
                }
                Item { objectName: "composer-controls-space"; Layout.fillWidth: true; implicitHeight: 1 }
                Row {
                    id: extraControls
                    // The controller's usage map, untyped so that its keys are read as they come.
                    readonly property var usage: ctl.usage
                    // Gone with nothing to show, so that the row keeps no spacing for it.
                    visible: (!view.isFriendChat && ctl.showsUsage) || (ctl.showsKeepInReview && ctl.workspaceId !== "")
                    spacing: 12
                    UsageGauge {
                        visible: !view.isFriendChat && ctl.showsUsage
                        anchors.verticalCenter: parent.verticalCenter
                        used: extraControls.usage.used || 0
                        size: extraControls.usage.size || 0
                        model: extraControls.usage.model || ""
                        hasCost: extraControls.usage.hasCost || false
                        costUsd: extraControls.usage.costUsd || 0
                    }
                    Loader {
                        active: ctl.showsKeepInReview && ctl.workspaceId !== ""
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: KeepInReviewButton { host: view.host; workspaceId: ctl.workspaceId }
                    }
                }
                ComposerSendButton {
                    id: send
                    controller: ctl
                    onSend: ctl.send()
                }
            }
        }
    }

    AttachmentDrop {
        enabled: view.attachments
        anchors.fill: card
        composer: ctl.composer
    }

    Popup {
        id: replySheet
        objectName: "reply-sheet"
        modal: true
        visible: ctl.composer !== null && ctl.composer.replyDraft !== null
        anchors.centerIn: Overlay.overlay
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: if (ctl.composer && ctl.composer.replyDraft) ctl.composer.cancelReplyDraft()
        contentItem: ReplyDraftView {
            draft: ctl.composer ? ctl.composer.replyDraft : null
            composer: ctl.composer
        }
    }

    // Shown, the chat's text takes the keys and is where they come home after every move and
    // close; clicked into, it is the chat written in (another pane's composer may show too).
    // Once made: a field given the keys before its composer's text and cursor would report its
    // empty cursor to it.
    property bool made: false
    readonly property bool shownInWindow: made && visible && Window.window !== null
    onShownInWindowChanged: if (shownInWindow) KeysHome.offer(text.editor)
    Connections {
        target: text.editor
        function onActiveFocusChanged() { if (text.editor.activeFocus) KeysHome.offer(text.editor); }
    }
    Component.onCompleted: made = true
}
