import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The search's sections: a header per category with its count (or a spinner while loading),
// group headers, the result rows with the query's matches marked, a failure line and "Show
// More". The rows are the search model's; a click selects, the caller decides what opens.
ListView {
    id: root
    required property SearchModel search
    signal resultClicked(string resultId)
    // The context menus of result rows ("result:" and the id) and group headings ("resultGroup:"
    // and the id of the group's first result): the caller gives the entries and runs the chosen one.
    property var menuEntries: function(subject) { return []; }
    signal menuChosen(string subject, var entry, Item anchor)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: root.search ? root.search.rows : null

    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string title
        required property string detail
        required property string snippet
        required property string symbol
        required property string count
        required property bool isLoading
        required property bool collapsed
        required property string sectionId
        required property string resultId
        required property bool highlighted
        required property string identifier
        objectName: row.identifier
        width: ListView.view.width
        height: content.implicitHeight + 8
        Accessible.name: row.kind === "result" ? row.resultId : row.title

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            radius: 6
            visible: row.highlighted
            color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.18)
        }

        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: row.kind === "section" ? 12 : 34
            anchors.rightMargin: 12
            spacing: 8
            Symbol {
                name: row.symbol
                size: row.kind === "section" ? 16 : 14
                color: row.kind === "error" ? "#d70015" : Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.6)
                visible: row.symbol !== ""
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                PlainLabel {
                    title: row.kind === "more" ? "" : row.title
                    visible: row.kind !== "more"
                    textFormat: row.kind === "result" ? Text.StyledText : Text.PlainText
                    font.weight: row.kind === "section" || row.kind === "group" ? Font.DemiBold : Font.Normal
                    font.pixelSize: row.kind === "section" ? 15 : 13
                    color: row.kind === "error" ? "#d70015" : palette.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    text: row.snippet
                    visible: row.snippet !== ""
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    opacity: 0.7
                    Layout.fillWidth: true
                }
                PlainLabel {
                    title: row.detail
                    visible: row.detail !== ""
                    font.pixelSize: 11
                    opacity: 0.5
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PlainButton {
                    objectName: row.identifier + "-button"
                    visible: row.kind === "more"
                    text: row.title
                    Accessible.name: row.title
                    flat: true
                    onClicked: root.search.loadMore(row.sectionId)
                }
            }
            Spinner {
                visible: row.kind === "section" && row.isLoading
                running: visible
                Accessible.name: "Searching"
                implicitWidth: 16
                implicitHeight: 16
            }
            PlainLabel {
                visible: row.kind === "section" && !row.isLoading
                title: row.count
                font.pixelSize: 11
                opacity: 0.45
            }
            Symbol {
                visible: row.kind === "section"
                name: "chevron.right"
                size: 10
                rotation: row.collapsed ? 0 : 90
                color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.45)
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: row.kind === "section" || row.kind === "result"
            onClicked: row.kind === "section" ? root.search.toggleCollapsed(row.sectionId) : root.resultClicked(row.resultId)
        }
        ContextMenuArea {
            readonly property string subject: row.kind === "result" ? "result:" + row.resultId
                                            : row.kind === "group" ? "resultGroup:" + row.resultId : ""
            enabled: subject !== ""
            entries: () => root.menuEntries(subject)
            onChosen: (entry) => root.menuChosen(subject, entry, row)
        }
    }
}
