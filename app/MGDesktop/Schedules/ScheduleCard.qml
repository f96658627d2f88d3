import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// One schedule: its summary with the unread badge and the actions menu, the action bar (not for
// archived ones), and its runs, the newest always and the earlier ones behind a fold row.
Rectangle {
    id: card
    required property SchedulesSectionModel section
    required property var row // the card's roles
    readonly property var texts: card.section.texts
    radius: 14
    color: Qt.rgba(card.palette.text.r, card.palette.text.g, card.palette.text.b, 0.07)
    implicitHeight: column.implicitHeight + 24

    ContextMenuArea {
        entries: () => card.section.cardMenu(card.row.key, false)
        onChosen: (entry) => card.section.choose(card.row.key, entry.action)
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10

        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            StateIconStack {
                objectName: "schedule-states-" + card.row.name
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                visible: card.row.stateIcons.length > 0
                states: card.row.stateIcons
                label: card.row.statesLabel
                glyphSize: 14
            }
            ScheduleSummaryView {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                name: card.row.name
                location: card.row.location
                timing: card.row.timing
                lastError: card.row.lastError
                lastCheck: card.row.lastCheck
                checkFailed: card.row.checkFailed
                checkUnseen: card.row.checkUnseen
                failureOutput: card.row.failureOutput
            }
            CountBadge {
                objectName: "schedule-unread-badge-" + card.row.name
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                visible: card.row.unreadCount > 0
                count: card.row.unreadCount
                help: card.texts.unreadRuns
            }
            ToolButton {
                objectName: "schedule-actions-" + card.row.name
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Accessible.name: card.texts.actions
                ToolTip.visible: hovered
                ToolTip.text: card.texts.actions
                contentItem: Symbol { name: "ellipsis"; size: 14; color: card.palette.placeholderText }
                onClicked: {
                    headerMenu.items = card.section.cardMenu(card.row.key, true);
                    headerMenu.popup();
                }
                PlainMenu {
                    id: headerMenu
                    property var items: []
                    Repeater {
                        model: headerMenu.items
                        PlainMenuItem {
                            required property var modelData
                            objectName: modelData.objectName
                            text: modelData.title
                            Accessible.name: modelData.title
                            onTriggered: card.section.choose(card.row.key, modelData.action)
                        }
                    }
                }
            }
        }

        ScheduleActionBar {
            Layout.fillWidth: true
            Layout.maximumWidth: column.width
            visible: !card.row.archived
            name: card.row.name
            hasCheck: card.row.hasCheck
            enabledState: card.row.enabled
            texts: card.texts
            onRunNow: card.section.runNow(card.row.key)
            onRunWithoutCheck: card.section.runWithoutCheck(card.row.key)
            onEdit: card.section.edit(card.row.key)
            onToggled: (enabled) => card.section.setEnabled(card.row.key, enabled)
        }

        PlainLabel {
            visible: card.row.runs.length === 0
            title: card.texts.noRuns
            font.pixelSize: 11
            opacity: 0.5
        }

        Column {
            Layout.fillWidth: true
            visible: card.row.runs.length > 0
            Repeater {
                model: card.row.runs
                delegate: Column {
                    id: runItem
                    required property var modelData
                    required property int index
                    width: parent.width
                    // The fold row sits between the newest run and the earlier ones.
                    Loader {
                        active: runItem.index === 1
                        width: parent.width
                        sourceComponent: earlierRow
                    }
                    AbstractButton {
                        objectName: "schedule-run-" + card.row.name
                        width: parent.width
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 5
                        bottomPadding: 5
                        Accessible.name: runItem.modelData.start
                        Accessible.description: runItem.modelData.unread ? card.texts.unread : ""
                        Accessible.selected: runItem.modelData.selected
                        onClicked: card.section.selectRun(card.row.key, runItem.modelData.sessionId)
                        background: Rectangle {
                            radius: 8
                            color: runItem.modelData.selected ? Qt.rgba(card.palette.highlight.r, card.palette.highlight.g, card.palette.highlight.b, 0.25) : "transparent"
                        }
                        contentItem: ScheduleRunRow {
                            start: runItem.modelData.start
                            place: runItem.modelData.place
                            unread: runItem.modelData.unread
                            states: runItem.modelData.stateIcons
                            statesLabel: runItem.modelData.states
                        }
                        RightClickMenu {
                            entries: () => [{ title: runItem.modelData.readAction, unread: !runItem.modelData.unread,
                                              objectName: runItem.modelData.unread ? "run-mark-read" : "run-mark-unread" }]
                            onChosen: (entry) => card.section.setRunUnread(card.row.key, runItem.modelData.sessionId, entry.unread)
                        }
                    }
                }
            }
            Loader {
                // With the earlier runs folded, the fold row comes after the newest run.
                active: card.row.earlierCount > 0 && !card.row.expanded
                width: parent.width
                sourceComponent: earlierRow
            }
        }
    }

    Component {
        id: earlierRow
        AbstractButton {
            objectName: "schedule-earlier-runs-" + card.row.name
            Accessible.name: card.row.earlierText
            // "N unread": what a screen reader reads after the name (AT-SPI shows no value of a button).
            Accessible.description: card.row.earlierValue
            Accessible.selected: card.row.expanded
            topPadding: 5
            bottomPadding: 5
            leftPadding: 8
            rightPadding: 8
            onClicked: card.section.toggleEarlierRuns(card.row.key)
            contentItem: RowLayout {
                spacing: 8
                Symbol {
                    Layout.preferredWidth: 16
                    name: "chevron.right"
                    size: 11
                    color: card.palette.placeholderText
                    rotation: card.row.expanded ? 90 : 0
                }
                PlainLabel { title: card.row.earlierText; opacity: 0.7 }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
                CountBadge {
                    objectName: "schedule-earlier-runs-badge-" + card.row.name
                    visible: card.row.unreadEarlier > 0
                    count: card.row.unreadEarlier
                    help: card.texts.unreadEarlier
                }
            }
        }
    }
}
