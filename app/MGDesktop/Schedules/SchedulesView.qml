import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The schedules section: every host's schedules with their runs on the left, the selected run
// on the right, the toolbar's two buttons, the confirmations and the alerts.
Item {
    id: view
    objectName: "schedules-view"
    required property AppModel appModel
    readonly property var texts: schedules.texts

    SchedulesSectionModel {
        id: schedules
        appModel: view.appModel
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 360
            Layout.maximumWidth: 360
            Layout.fillHeight: true
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                spacing: 6
                PlainLabel {
                    title: view.texts.section
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                SymbolButton {
                    objectName: "schedules-mark-all-read"
                    symbol: "envelope.open"
                    Accessible.name: view.texts.markAllRead
                    enabled: schedules.canMarkAllRead
                    ToolTip.visible: hovered
                    ToolTip.text: view.texts.markAllReadHelp
                    onClicked: schedules.markAllRead()
                }
                SymbolButton {
                    objectName: "new-schedule-button"
                    symbol: "plus"
                    Accessible.name: view.texts.newSchedule
                    enabled: schedules.canCreate
                    ToolTip.visible: hovered
                    ToolTip.text: view.texts.newSchedule
                    onClicked: schedules.newSchedule()
                }
            }
            Flickable {
                id: list
                objectName: "schedule-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: cardColumn.implicitHeight + 24
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Column {
                    id: cardColumn
                    y: 12
                    width: list.width
                    spacing: 12
                    Repeater {
                        model: schedules.cards
                delegate: Item {
                    id: entry
                    required property var model
                    x: 12
                    width: cardColumn.width - 24
                    implicitHeight: entry.model.kind === "card" ? cardView.height : header.height
                    height: implicitHeight
                    Loader {
                        id: cardView
                        active: entry.model.kind === "card"
                        width: parent.width
                        sourceComponent: ScheduleCard {
                            width: entry.width
                            section: schedules
                            row: entry.model
                        }
                    }
                    Loader {
                        id: header
                        active: entry.model.kind === "archivedHeader"
                        width: parent.width
                        sourceComponent: AbstractButton {
                        objectName: "archived-schedules"
                        width: entry.width
                        topPadding: 4
                        Accessible.name: entry.model.name
                        onClicked: schedules.toggleArchived()
                        contentItem: RowLayout {
                            spacing: 6
                            Symbol {
                                name: "chevron.right"
                                size: 11
                                color: view.palette.text
                                rotation: entry.model.expanded ? 90 : 0
                            }
                            PlainLabel { title: entry.model.name; font.pixelSize: 14; font.weight: Font.DemiBold }
                            PlainLabel { title: entry.model.count; opacity: 0.6 }
                            Item { Layout.fillWidth: true }
                        }
                        }
                    }
                }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: view.palette.mid
        }

        Item {
            objectName: "run-detail-pane"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "run-detail"
                visible: schedules.hasRun
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 12
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            objectName: "run-title"
                            width: parent.width
                            title: schedules.runTitle
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            objectName: "run-subtitle"
                            width: parent.width
                            title: schedules.runSubtitle
                            font.pixelSize: 11
                            opacity: 0.7
                            elide: Text.ElideRight
                        }
                    }
                    SymbolButton {
                        objectName: "open-run-in-workspace"
                        text: view.texts.openInWorkspace
                        symbol: "arrow.up.forward.square"
                        ToolTip.visible: hovered
                        ToolTip.text: view.texts.openInWorkspaceHelp
                        onClicked: schedules.askOpenInWorkspace()
                    }
                }
                Loader {
                    objectName: "run-tabs"
                    Layout.fillWidth: true
                    active: schedules.hasRun && schedules.runShowsTabs
                    visible: active
                    sourceComponent: ChatTabBar {
                        host: schedules.runHost
                        sessionId: schedules.runSessionId
                        // The bar writes its own choice back; this keeps it following the run's.
                        Binding on selected { value: schedules.runTab }
                        onSelectedChanged: if (selected !== schedules.runTab) schedules.runTab = selected
                        onActionFailed: message => schedules.reportError(message)
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: view.palette.mid }
                // A terminal of the run, chosen in the tab bar.
                Loader {
                    objectName: "run-terminal"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    active: schedules.hasRun && schedules.runTerminalId >= 0
                    visible: active
                    sourceComponent: TerminalTabView {
                        host: schedules.runHost
                        terminalId: schedules.runTerminalId
                    }
                }
                // An agent panel of the run, chosen in the tab bar.
                Loader {
                    objectName: "run-panel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    active: schedules.hasRun && schedules.runTerminalId < 0 && schedules.runPanelId !== ""
                    visible: active
                    sourceComponent: Item {
                        AgentPanelView {
                            anchors.fill: parent
                            host: schedules.runHost
                            panelId: schedules.runPanelId
                            onOpenLink: (link) => schedules.openPanelLink(link)
                        }
                        // The panel's menu on a right click anywhere over it; other presses reach the panel.
                        ContextMenuArea {
                            objectName: "run-panel-menu"
                            entries: () => schedules.runPanelMenu()
                            onChosen: (entry) => schedules.runPanelMenuAction(entry.id)
                        }
                    }
                }
                // The run's chat, read and continued like any chat; a new detail per run.
                Loader {
                    objectName: "run-chat"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: active
                    active: schedules.hasRun && schedules.runTerminalId < 0 && schedules.runPanelId === ""
                    sourceComponent: ChatView {
                        objectName: "run-chat-view"
                        transcriptName: "run-transcript"
                        composerName: "run-composer"
                        host: schedules.runHost
                        sessionId: schedules.runSessionId
                        drafts: view.appModel.drafts
                        reveal: view.appModel.reveal
                        // The section marks a run read once each time it shows it.
                        marksRead: false
                        routes: ChatRoutes {
                            appModel: view.appModel
                            host: schedules.runHost
                            sessionId: schedules.runSessionId
                            showsTabs: true
                            onTabRequested: tab => schedules.runTab = tab
                        }
                    }
                }
            }

            Column {
                objectName: "no-run-selected"
                visible: !schedules.hasRun
                anchors.centerIn: parent
                spacing: 8
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: view.texts.symbol; size: 36; color: view.palette.placeholderText }
                PlainLabel { anchors.horizontalCenter: parent.horizontalCenter; title: view.texts.noRun; font.pixelSize: 16; font.weight: Font.DemiBold }
                PlainLabel { anchors.horizontalCenter: parent.horizontalCenter; title: view.texts.noRunMessage; opacity: 0.7 }
            }
        }
    }

    Column {
        objectName: "no-schedules"
        visible: schedules.isEmpty
        x: (360 - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 300
        spacing: 8
        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: view.texts.symbol; size: 36; color: view.palette.placeholderText }
        PlainLabel { anchors.horizontalCenter: parent.horizontalCenter; title: view.texts.noSchedules; font.pixelSize: 16; font.weight: Font.DemiBold }
        PlainLabel { width: parent.width; text: view.texts.empty; opacity: 0.7; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter }
    }

    ScheduleEditorSheet {
        model: schedules.editor
        sheetHeight: schedules.editorHeight(view.Window.height)
        onCancelled: schedules.closeEditor()
    }

    SheetDialog {
        objectName: "schedule-confirmation"
        defaultButton: confirmScheduleButton
        anchors.centerIn: parent
        modal: true
        visible: schedules.confirmation !== ""
        title: schedules.confirmationTitle
        onRejected: schedules.cancelConfirmation()
        onClosed: if (schedules.confirmation !== "") schedules.cancelConfirmation()
        contentItem: PlainLabel { text: schedules.confirmationMessage; wrapMode: Text.Wrap }
        footer: DialogButtonBox {
            PlainButton {
                id: confirmScheduleButton
                objectName: "confirm-" + (schedules.confirmation === "promote" ? "open-run-in-workspace" : schedules.confirmation + "-schedule")
                text: schedules.confirmationAction
                Accessible.name: text
                onClicked: schedules.confirm()
            }
            PlainButton {
                objectName: "cancel-schedule-confirmation"
                text: view.texts.cancel
                Accessible.name: text
                onClicked: schedules.cancelConfirmation()
            }
        }
    }

    SheetDialog {
        objectName: "schedule-notice"
        defaultButton: noticeOk
        anchors.centerIn: parent
        modal: true
        visible: schedules.notice !== ""
        title: schedules.notice
        onClosed: schedules.clearNotice()
        footer: DialogButtonBox {
            PlainButton {
                id: noticeOk
                objectName: "schedule-notice-ok"
                text: view.texts.ok
                Accessible.name: text
                onClicked: schedules.clearNotice()
            }
        }
    }

    ErrorAlert {
        objectName: "schedule-error-alert"
        anchors.centerIn: parent
        visible: schedules.actionError !== ""
        title: view.texts.failed
        message: schedules.actionError
        onClosed: schedules.clearActionError()
    }
}
