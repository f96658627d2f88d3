import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Markdown blocks from the C++ block model, one under the other: paragraphs, headings, lists,
// quotes, code blocks with their copy button, tables (wide ones scroll sideways) and rules.
// Inline text is escaped rich text, so raw HTML in agent text shows as text. Past the part of a
// very long text that is drawn, a line says how much is left out.
//
// A reply of many blocks makes the items of only those near the viewport (MarkdownBlockWindow),
// a few a frame by the incubator; the others stand as spacers of the height they took when last
// made, or of an estimate, so the scroll position does not jump when they come and go.
Column {
    id: view
    property var blocks: []
    // The top-level block this view stands in, for a view nested in a quote or a list item;
    // -1 for a reply's own view.
    property int topIndex: -1
    // A reply's own view with more blocks than this makes only those near the viewport.
    property int virtualFrom: 48
    readonly property bool virtualises: topIndex < 0 && slots.count > virtualFrom && !TranscriptUi.screenReader
    readonly property alias nearCount: blockWindow.nearCount
    property var transcript: null
    property bool forks: false
    property bool fades: false
    // The message's one selection across its blocks, or null where each block selects alone.
    property var selection: null
    // What a copy puts before the first paragraph (a list item's marker).
    property string firstPrefix: ""
    signal forkChosen()
    spacing: 8

    MarkdownBlockWindow {
        id: blockWindow
        column: view
        repeater: slots
        enabled: view.virtualises
        held: view.selection !== null ? [view.selection.anchorBlock, view.selection.focusBlock] : []
    }

    Repeater {
        id: slots
        model: view.blocks
        Item {
            id: slot
            objectName: made !== null ? "markdown-block" : "markdown-spacer"
            required property var modelData
            required property int index
            // Set by the window: the block stands near the viewport or holds a selection's end.
            property bool near: false
            // The height the block took when it was last made; -1 before.
            property real kept: -1
            readonly property Item made: block.item as Item
            width: view.width
            // Only a windowed view has spacers; any other makes its block at once.
            height: made !== null ? made.height : kept >= 0 ? kept : view.virtualises ? blockWindow.estimate(modelData, width) : 0
            onWidthChanged: if (made === null) kept = -1
            Connections {
                target: slot.made
                function onHeightChanged() { slot.kept = slot.made.height; }
            }
        Loader {
            id: block
            readonly property var modelData: slot.modelData
            readonly property int index: slot.index
            readonly property int topBlock: view.topIndex >= 0 ? view.topIndex : slot.index
            width: view.width
            active: !view.virtualises || slot.near
            asynchronous: view.virtualises
            onLoaded: slot.kept = (item as Item).height
            sourceComponent: {
                switch (modelData.kind) {
                case "heading": return heading;
                case "code": return code;
                case "quote": return quote;
                case "list": return list;
                case "table": return table;
                case "rule": return rule;
                case "omitted": return omitted;
                default: return paragraph;
                }
            }
            Component {
                id: paragraph
                SelectableText {
                    width: block.width
                    textFormat: TextEdit.RichText
                    text: block.modelData.html
                    transcript: view.transcript
                    forks: view.forks
                    fades: view.fades
                    selection: view.selection
                    selectionBlock: block.topBlock
                    selectionPrefix: block.index === 0 ? view.firstPrefix : ""
                    onForkChosen: view.forkChosen()
                }
            }
            Component {
                id: heading
                SelectableText {
                    width: block.width
                    textFormat: TextEdit.RichText
                    text: block.modelData.html
                    font.bold: true
                    font.pixelSize: [0, 22, 19, 17, 15, 14, 13][block.modelData.level] || 14
                    transcript: view.transcript
                    forks: view.forks
                    fades: view.fades
                    selection: view.selection
                    selectionBlock: block.topBlock
                    onForkChosen: view.forkChosen()
                }
            }
            Component {
                id: code
                CodeBlockView {
                    width: block.width
                    code: block.modelData.code
                    language: block.modelData.language
                    selection: view.selection
                    selectionBlock: block.topBlock
                    transcript: view.transcript
                    forks: view.forks
                    onForkChosen: view.forkChosen()
                }
            }
            Component {
                id: quote
                Row {
                    width: block.width
                    spacing: 10
                    Rectangle {
                        width: 3
                        height: nested.height
                        radius: 1.5
                        color: palette.mid
                    }
                    Loader {
                        id: nested
                        width: block.width - 13
                        Component.onCompleted: setSource("MarkdownView.qml",
                            { blocks: block.modelData.blocks, transcript: view.transcript, forks: view.forks,
                              selection: view.selection, topIndex: block.topBlock })
                        onLoaded: nested.item.fades = Qt.binding(() => view.fades)
                        Connections {
                            target: nested.item
                            ignoreUnknownSignals: true
                            function onForkChosen() { view.forkChosen(); }
                        }
                    }
                }
            }
            Component {
                id: list
                Column {
                    width: block.width
                    spacing: 4
                    Repeater {
                        model: block.modelData.items
                        Row {
                            id: item
                            required property var modelData
                            required property int index
                            spacing: 6
                            PlainLabel {
                                id: marker
                                width: 22
                                horizontalAlignment: Text.AlignRight
                                visible: !item.modelData.isTask
                                title: block.modelData.ordered ? (block.modelData.start + item.index) + "." : "\u2022"
                                font.pixelSize: 14
                            }
                            Symbol {
                                visible: item.modelData.isTask
                                name: item.modelData.checked ? "checkmark.square.fill" : "square"
                                size: 15
                                color: item.modelData.checked ? palette.highlight : palette.placeholderText
                            }
                            Loader {
                                id: itemBlocks
                                width: block.width - 28
                                Component.onCompleted: setSource("MarkdownView.qml",
                                    { blocks: item.modelData.blocks, transcript: view.transcript, forks: view.forks,
                                      selection: view.selection, topIndex: block.topBlock,
                                      firstPrefix: item.modelData.isTask ? "" : marker.text })
                                onLoaded: itemBlocks.item.fades = Qt.binding(() => view.fades)
                                Connections {
                                    target: itemBlocks.item
                                    ignoreUnknownSignals: true
                                    function onForkChosen() { view.forkChosen(); }
                                }
                            }
                        }
                    }
                }
            }
            Component {
                id: table
                MarkdownTableView {
                    width: block.width
                    table: block.modelData
                    selection: view.selection
                    selectionBlock: block.topBlock
                    transcript: view.transcript
                }
            }
            Component {
                id: omitted
                Label {
                    objectName: "markdown-omitted"
                    width: block.width
                    text: block.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.italic: true
                    color: palette.placeholderText
                    Accessible.name: text
                }
            }
            Component {
                id: rule
                Item {
                    width: block.width
                    height: 9
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: palette.mid
                    }
                }
            }
        }
        }
    }
}
