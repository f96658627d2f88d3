import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The pieces around one chat, on a sample chat: the tab bar, the background tasks and alarms at
// the transcript's end, the sub-agent tray, the limit-retry bar, the settings button and
// badges, and an agent's terminal header.
ApplicationWindow {
    id: window
    objectName: "chat-extras-window"
    required property AppModel appModel
    title: "Chat"
    width: 1000
    height: 860
    visible: true

    ChatExtrasSample { id: sample }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        ChatTabBar {
            id: tabs
            host: sample.host
            sessionId: sample.sessionId
            selected: "session:" + sample.sessionId
            Layout.fillWidth: true
        }
        ColumnLayout {
            spacing: 14
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.fillWidth: true
            BackgroundTasksView { host: sample.host; sessionId: sample.sessionId; Layout.fillWidth: true }
            AgentAlarmsView { host: sample.host; sessionId: sample.sessionId; Layout.fillWidth: true }
            RowLayout {
                spacing: 12
                AsleepBadge {}
                KeepInReviewButton { host: sample.host; workspaceId: sample.workspaceId }
                SubagentReferenceView {
                    subagentId: "S1"
                    title: "Explore"
                    description: "Find where the login form is tested"
                    onOpened: (id) => tray.tray.open(id)
                    Layout.fillWidth: true
                }
            }
            Item { Layout.fillHeight: true; Layout.preferredHeight: 8 }
            SubagentTrayView {
                id: tray
                host: sample.host
                sessionId: sample.sessionId
                Layout.fillWidth: true
                Component.onCompleted: tray.tray.open("S1")
            }
            LimitRetryBar { host: sample.host; sessionId: sample.sessionId }
            RowLayout {
                spacing: 8
                SessionSettingsButton { id: settings; host: sample.host; sessionId: sample.sessionId }
                PlainLabel { title: "Composer goes here"; opacity: 0.4; Layout.fillWidth: true }
            }
            SessionSettingsPanel {
                model: settings.model
            }
        }
        TerminalPanelView {
            host: sample.host
            terminalId: sample.terminalId
            Layout.fillWidth: true
            Layout.preferredHeight: 120
        }
    }
}
