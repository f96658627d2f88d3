import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Markdown blocks from the C++ block model, one under the other: paragraphs, headings, lists,
// quotes, code blocks with their copy button, tables (wide ones scroll sideways) and rules.
// Inline text is escaped rich text, so raw HTML in agent text shows as text. Past the part of a
// very long text that is drawn, a line says how much is left out.
Column {
    id: view
    property var blocks: []
    property var transcript: null
    property bool forks: false
    property bool fades: false
    // The message's one selection across its blocks, or null where each block selects alone.
    property var selection: null
    // What a copy puts before the first paragraph (a list item's marker).
    property string firstPrefix: ""
    signal forkChosen()
    spacing: 8

    Repeater {
        model: view.blocks
        Loader {
            id: block
            required property var modelData
            required property int index
            width: view.width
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
                              selection: view.selection })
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
                                      selection: view.selection, firstPrefix: item.modelData.isTask ? "" : marker.text })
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
