import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One tool call as a card: a header the person clicks to expand it (symbol, MCP server, title,
// duration, status, chevron) and, expanded, the shell command, the text and diff results, or
// the raw input. A recognised `mg` call offers an Open link to its target.
Rectangle {
    id: view
    objectName: identified ? call.identifier || "" : ""
    property var call: ({})
    property bool identified: true
    property var transcript: null
    property var expandedByUser: transcript && transcript.isToolCallExpanded(call.id || "") ? true : undefined
    readonly property bool expanded: expandedByUser === true
    implicitHeight: column.height + 16
    radius: 10
    color: "transparent"
    // The app's own calls are ringed in the accent colour, at under half strength.
    border.color: call.isMG ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.45)
                            : Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.1)
    border.width: call.isMG ? 1 : 0.5
    clip: true
    readonly property bool dark: palette.window.hslLightness < 0.5
    // The shared fade of the header's duration and status as they come and go.
    readonly property int fadeMs: TranscriptUi.reduceMotion ? 0 : 220
    Accessible.name: call.title || ""

    ToolStatusBackground {
        anchors.fill: parent
        z: -1
        toolState: view.call.state || "completed"
        cornerRadius: view.radius
    }
    Column {
        id: column
        x: 12
        y: 8
        width: view.width - 24
        spacing: 8
        Row {
            width: column.width
            spacing: 8
            AbstractButton {
                id: header
                objectName: view.identified ? "tool-call-header" : ""
                width: column.width - (open.visible ? open.width + 8 : 0)
                implicitHeight: 22
                Accessible.name: view.call.title || ""
                onClicked: {
                    if (view.transcript) view.transcript.unpin();
                    view.expandedByUser = !view.expanded;
                    if (view.transcript) view.transcript.setToolCallExpanded(view.call.id, view.expandedByUser);
                }
                Item {
                    anchors.fill: parent
                    // The app's own calls carry its mark.
                    Item {
                        id: icon
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        Symbol {
                            anchors.centerIn: parent
                            visible: !view.call.isMG
                            name: view.call.symbol || ""
                            size: 14
                            color: palette.placeholderText
                        }
                        BrandMark {
                            objectName: "tool-call-brand-mark"
                            anchors.fill: parent
                            visible: !!view.call.isMG
                            color: palette.highlight
                        }
                    }
                    PlainLabel {
                        id: mcp
                        anchors.left: icon.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !!view.call.mcpServer
                        title: view.call.mcpServer || ""
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.bold: true
                        leftPadding: 6
                        rightPadding: 6
                        background: Rectangle { radius: height / 2; color: Qt.rgba(0.2, 0.4, 1, 0.2) }
                    }
                    PlainLabel {
                        id: title
                        anchors.left: mcp.visible ? mcp.right : icon.right
                        anchors.leftMargin: 8
                        anchors.right: trailing.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        title: view.call.title || ""
                        textFormat: Text.PlainText
                        font.weight: view.call.isMG ? Font.Medium : Font.Normal
                        elide: Text.ElideMiddle
                        font.pixelSize: 13
                    }
                    Row {
                        id: trailing
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        PlainLabel {
                            objectName: view.identified ? "tool-call-duration" : ""
                            anchors.verticalCenter: parent.verticalCenter
                            opacity: view.call.duration ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                            title: view.call.duration || ""
                            font.pixelSize: 11
                            // Digits of one width: the time does not jitter as it counts.
                            font.family: "monospace"
                            color: palette.placeholderText
                        }
                        Spinner {
                            anchors.verticalCenter: parent.verticalCenter
                            opacity: view.call.status === "spinner" ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                            running: view.call.status === "spinner"
                            implicitWidth: 14
                            implicitHeight: 14
                        }
                        // Left running by the agent: the monitoring mark and its words.
                        Row {
                            objectName: view.identified ? "tool-call-background" : ""
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            opacity: view.call.status === "background" ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                            StateIconView {
                                objectName: view.identified ? "tool-call-background-icon" : ""
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: Symbols.stateSymbol("monitoring")
                                color: Symbols.stateColor("monitoring", view.dark, palette.placeholderText)
                                animated: parent.visible
                                reduceMotion: TranscriptUi.reduceMotion
                                size: 12
                                Accessible.name: view.call.backgroundText || ""
                            }
                            PlainLabel {
                                anchors.verticalCenter: parent.verticalCenter
                                title: view.call.backgroundText || ""
                                font.pixelSize: 11
                                color: palette.placeholderText
                            }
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
            }
            // The link to what the call acted on: its symbol in the accent colour, named "Open".
            AbstractButton {
                id: open
                objectName: view.identified ? view.call.openIdentifier || "" : ""
                visible: !!view.call.openIdentifier
                implicitWidth: 22
                implicitHeight: 22
                padding: 0
                text: view.call.openText || ""
                Accessible.name: text
                hoverEnabled: true
                contentItem: Symbol {
                    objectName: view.identified ? "tool-call-open-symbol" : ""
                    name: view.call.openSymbol || ""
                    size: 16
                    color: view.palette.highlight
                    opacity: open.down ? 0.6 : 1
                }
                ToolTip.text: text
                ToolTip.visible: hovered
                onClicked: if (view.transcript) view.transcript.openTarget(view.call.targetKind, view.call.targetId)
            }
        }
        SelectableText {
            visible: view.expanded && !!view.call.commandLine
            width: column.width
            text: view.call.commandLine || ""
            font.family: "monospace"
            font.pixelSize: 12
            transcript: view.transcript
        }
        Repeater {
            model: view.expanded ? view.call.contents : []
            Loader {
                id: part
                required property var modelData
                width: column.width
                sourceComponent: modelData.kind === "diff" ? diffPart : textPart
                Component {
                    id: textPart
                    SelectableText {
                        width: part.width
                        text: part.modelData.text
                        font.family: "monospace"
                        font.pixelSize: 12
                        transcript: view.transcript
                    }
                }
                Component {
                    id: diffPart
                    DiffView {
                        width: part.width
                        key: part.modelData.key
                        path: part.modelData.path
                        oldText: part.modelData.oldText
                        newText: part.modelData.newText
                    }
                }
            }
        }
        SelectableText {
            visible: view.expanded && !!view.call.rawInput
            width: column.width
            text: view.call.rawInput || ""
            font.family: "monospace"
            font.pixelSize: 11
            color: palette.placeholderText
            transcript: view.transcript
        }
    }
}
