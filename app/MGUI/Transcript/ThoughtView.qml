import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The agent's thought on its status tint (shining while it thinks): a header that counts its
// time while it thinks (once a second), and the text when expanded. Expanding or collapsing
// first unpins the transcript.
Item {
    id: view
    objectName: details.identifier || "thought"
    property var details: ({})
    property bool isThinking: false
    property var transcript: null
    // The transcript row it stands in; none outside a transcript's rows.
    property string rowId: ""
    property var expandedByUser: undefined
    property double now: TranscriptUi.nowMs()
    readonly property bool expanded: expandedByUser === true
    implicitHeight: body.implicitHeight + 16

    ToolStatusBackground {
        objectName: "thought-status-background"
        anchors.fill: parent
        toolState: view.isThinking ? "running" : "completed"
        cornerRadius: 10
    }

    function labelOf(thinking, details, now) { return view.transcript.thoughtLabel(view.rowId, now); }
    Timer {
        interval: 1000
        repeat: true
        running: view.isThinking
        onTriggered: view.now = TranscriptUi.nowMs()
    }
    Column {
        id: body
        x: 12
        y: 8
        width: view.width - 24
        spacing: 6
        AbstractButton {
            id: header
            objectName: "thought-header"
            width: body.width
            implicitHeight: 22
            Accessible.name: label.text
            onClicked: {
                if (view.transcript) view.transcript.unpin();
                view.expandedByUser = !view.expanded;
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: view.details.symbol || "brain"
                    size: 14
                    color: palette.placeholderText
                }
                PlainLabel {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    // Outside a transcript's rows (a sub-agent's detail) the label comes with the details.
                    // Passing isThinking and details makes the label follow the thought's end, not only the clock.
                    text: view.transcript && view.rowId !== "" ? view.labelOf(view.isThinking, view.details, view.now) : (view.details.label || "")
                    color: palette.placeholderText
                    font.pixelSize: 13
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
        SelectableText {
            visible: view.expanded
            width: body.width
            leftPadding: 20
            text: view.details.text || ""
            color: palette.placeholderText
            font.pixelSize: 13
            transcript: view.transcript
        }
    }
}
