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
                states: card.row.stateIcons
                statesLabel: card.row.statesLabel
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
                id: actionsButton
                objectName: "schedule-actions-" + card.row.name
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Accessible.name: card.texts.actions
                ToolTip.visible: hovered
                ToolTip.text: card.texts.actions
                contentItem: Symbol { name: "ellipsis"; size: 14; color: card.palette.placeholderText }
                onClicked: headerMenu.showUnder(card.section.cardMenu(card.row.key, true), actionsButton)
                // Opened by the button only: its clicks stay the button's.
                ContextMenuArea {
                    id: headerMenu
                    acceptedButtons: Qt.NoButton
                    onChosen: (entry) => card.section.choose(card.row.key, entry.action)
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

        // The runs; unfolding or folding the earlier ones moves the card's foot smoothly.
        Item {
            id: runsBox
            objectName: "schedule-runs-" + card.row.name
            // Only a fold the person asked for moves; rows that arrive with the card stand at once.
            property bool folding: false
            Layout.fillWidth: true
            visible: card.row.runs.length > 0
            clip: true
            implicitHeight: runsColumn.implicitHeight
            Behavior on implicitHeight {
                enabled: runsBox.folding && !TranscriptUi.reduceMotion
                NumberAnimation { duration: 500; easing.type: Easing.OutCubic }
            }
            Timer {
                id: foldEnd
                interval: 600
                onTriggered: runsBox.folding = false
            }
            function fold() {
                runsBox.folding = true;
                foldEnd.restart();
                card.section.toggleEarlierRuns(card.row.key);
            }
            Column {
                id: runsColumn
                width: parent.width
                Repeater {
                    model: card.row.runs
                    delegate: Column {
                        id: runItem
                        required property var modelData
                        required property int index
                        width: parent.width
                        // The fold row sits between the newest run and the earlier ones.
                        // Hidden when inactive: Qt 6.4 keeps an inactive loader's last height.
                        Loader {
                            active: runItem.index === 1
                            visible: active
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
                            ContextMenuArea {
                                entries: () => [{ title: runItem.modelData.readAction, symbol: runItem.modelData.readSymbol, unread: !runItem.modelData.unread,
                                                  objectName: runItem.modelData.unread ? "run-mark-read" : "run-mark-unread" }]
                                onChosen: (entry) => card.section.setRunUnread(card.row.key, runItem.modelData.sessionId, entry.unread)
                            }
                        }
                    }
                }
                Loader {
                    // With the earlier runs folded, the fold row comes after the newest run.
                    active: card.row.earlierCount > 0 && !card.row.expanded
                    visible: active
                    width: parent.width
                    sourceComponent: earlierRow
                }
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
            onClicked: runsBox.fold()
            contentItem: RowLayout {
                spacing: 8
                Symbol {
                    Layout.preferredWidth: 16
                    name: "chevron.right"
                    size: 11
                    color: card.palette.placeholderText
                    rotation: card.row.expanded ? 90 : 0
                    Behavior on rotation { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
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
