import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A run of tool calls: a single call alone, or a group with a header that counts the calls
// ("Used 2 tools"), sums their time and folds the list; the calls are indented under it.
Column {
    id: view
    objectName: details.header === "alone" ? "tool-run" : (details.identifier || "tool-group")
    property var details: ({})
    // Off for the warm-up group: its header and calls carry no identifiers a real group's have.
    property bool identified: true
    property bool isOpen: false
    property var transcript: null
    property var expandedByUser: undefined
    readonly property bool alone: details.header === "alone"
    readonly property bool expanded: alone || (expandedByUser !== undefined ? expandedByUser : isOpen)
    readonly property bool mediaOpened: transcript ? transcript.openedMediaSources.indexOf(details.runId || "") >= 0 : false
    spacing: alone ? 0 : 6
    onMediaOpenedChanged: if (expandedByUser === undefined) expandedByUser = expanded

    AbstractButton {
        id: header
        objectName: view.identified ? "tool-group-header" : ""
        visible: !view.alone
        enabled: view.details.header === "shown"
        opacity: enabled ? 1 : 0
        width: view.width
        implicitHeight: 28
        Accessible.name: headline.text
        background: ToolStatusBackground {
            toolState: view.details.state || "completed"
            cornerRadius: 8
        }
        onClicked: {
            if (view.transcript) view.transcript.unpin();
            const was = view.expanded;
            view.expandedByUser = !was;
            if (was && view.transcript) view.transcript.toolGroupCollapsed((view.details.calls || []).map(c => c.id));
        }
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: view.details.symbol || ""
                size: 14
                color: palette.placeholderText
            }
            Label {
                id: headline
                objectName: view.identified ? "tool-group-headline" : ""
                anchors.verticalCenter: parent.verticalCenter
                text: view.details.headline || ""
                font.pixelSize: 13
            }
            Label {
                objectName: view.identified ? "tool-group-duration" : ""
                anchors.verticalCenter: parent.verticalCenter
                visible: !!view.details.duration
                text: view.details.duration || ""
                font.pixelSize: 11
                color: palette.placeholderText
            }
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                visible: !!view.details.isRunning
                running: visible
                implicitWidth: 14
                implicitHeight: 14
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 10
                rotation: view.expanded ? 90 : 0
                color: palette.placeholderText
            }
        }
    }
    Column {
        visible: view.expanded
        x: view.alone ? 0 : 16
        width: view.width - x
        spacing: 4
        Repeater {
            model: view.expanded ? view.details.calls : []
            ToolCallView {
                required property var modelData
                width: parent.width
                call: modelData
                identified: view.identified
                transcript: view.transcript
            }
        }
    }
}
