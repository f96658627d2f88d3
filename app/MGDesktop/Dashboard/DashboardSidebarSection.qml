import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The Dashboard card at the bottom of the sidebar: one short row per pinned panel of every host;
// a click shows the panel in the popover, the row's menu carries its actions. Absent while
// nothing is pinned.
Item {
    id: card
    required property AppModel appModel
    objectName: "dashboard-section"
    visible: section.hasItems
    implicitHeight: section.hasItems ? frame.implicitHeight + 6 : 0

    DashboardSection {
        id: section
        appModel: card.appModel
    }

    Rectangle {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        implicitHeight: column.implicitHeight + 12
        radius: 10
        color: card.palette.alternateBase
        border.color: card.palette.mid
        border.width: 1

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 6
            spacing: 2
            RowLayout {
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                spacing: 4
                Symbol { name: section.titleSymbol; size: 11; color: card.palette.placeholderText }
                PlainLabel {
                    objectName: "dashboard-title"
                    title: section.title
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: card.palette.placeholderText
                }
            }
            ListView {
                id: list
                objectName: "dashboard-list"
                Layout.fillWidth: true
                Layout.preferredHeight: section.listHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                model: section.rows
                ScrollBar.vertical: ScrollBar { policy: list.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                delegate: ItemDelegate {
                    id: rowButton
                    required property int index
                    required property string title
                    required property string symbol
                    required property string location
                    required property bool glance
                    required property string glanceValue
                    objectName: "dashboard-panel-" + title
                    width: ListView.view.width
                    height: section.rowHeight
                    padding: 0
                    leftPadding: 8
                    rightPadding: 8
                    Accessible.name: title
                    Accessible.description: glanceValue
                    onClicked: section.open(index)
                    contentItem: DashboardRow {
                        objectName: "dashboard-panel"
                        symbol: rowButton.symbol
                        title: rowButton.title
                        location: rowButton.location
                        glance: rowButton.glance
                        glanceSymbol: section.glanceSymbol
                        glanceTitle: section.glanceTitle
                    }
                    ContextMenuArea {
                        entries: () => section.menu(rowButton.index)
                        onChosen: (entry) => section.trigger(rowButton.index, entry.id)
                    }
                }
            }
        }
    }

    ErrorAlert {
        objectName: "dashboard-error-alert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        visible: card.appModel.dashboard.actionError !== ""
        message: card.appModel.dashboard.actionError
        onClosed: card.appModel.dashboard.actionError = ""
    }
}
