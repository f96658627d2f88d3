import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One inbox message: the unread dot (kept as room when read, so rows line up), the source with
// its chat or schedule symbol and the sent time, and the headline.
Item {
    id: row
    property string source
    property bool isRun: false
    property string sent
    property string headline
    property bool unread: false
    objectName: "inbox-message"
    implicitHeight: content.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: row.headline
    Accessible.description: row.unread ? "Unread" : ""

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
        Rectangle {
            objectName: "inbox-unread-dot"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            width: 8
            height: 8
            radius: 4
            color: row.unread ? row.palette.highlight : "transparent"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Symbol {
                    name: row.isRun ? "clock.arrow.circlepath" : "bubble.left"
                    size: 11
                    color: row.palette.placeholderText
                }
                PlainLabel {
                    objectName: "inbox-message-source"
                    title: row.source
                    font.pixelSize: 11
                    color: row.palette.placeholderText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PlainLabel {
                    objectName: "inbox-message-sent"
                    Layout.leftMargin: 6
                    title: row.sent
                    font.pixelSize: 11
                    color: row.palette.placeholderText
                }
            }
            PlainLabel {
                objectName: "inbox-message-headline"
                Layout.fillWidth: true
                text: row.headline
                font.weight: row.unread ? Font.DemiBold : Font.Normal
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
