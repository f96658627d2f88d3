import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The Claude logins of one host, in the order new chats take them: the first one marked, usage
// rings, log in, remove after a confirmation, reorder by dragging or the row's menu, and add by
// name.
// `terminalOpened` hands the login terminal the host opened to the embedding screen.
ColumnLayout {
    id: section
    property alias host: accounts.host
    property string header: accounts.title
    readonly property ClaudeAccountsModel model: accounts
    signal terminalOpened(string hostId, int terminalId)
    objectName: "claude-accounts-section"
    spacing: 8
    ClaudeAccountsModel {
        id: accounts
        objectName: "claude-accounts-model"
        onTerminalOpened: function(hostId, terminalId) { section.terminalOpened(hostId, terminalId) }
    }
    PlainLabel { objectName: "claude-accounts-header"; title: section.header; font.bold: true }
    // The rows in the host's order; a row is dragged anywhere on it to a new place, and the line
    // shows where it would go.
    Item {
        id: list
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight
        function midpoints() {
            const out = [];
            for (let i = 0; i < loginRows.count; ++i) {
                const entry = loginRows.itemAt(i);
                out.push(entry ? entry.y + entry.height / 2 : 0);
            }
            return out;
        }
        Column {
            id: rows
            width: parent.width
            spacing: 6
            Repeater {
                id: loginRows
                model: accounts.logins
                delegate: Item {
                    id: login
                    required property int index
                    required property string entryId
                    required property string name
                    required property string email
                    required property bool isFirst
                    required property bool isMain
                    required property bool canMoveUp
                    required property bool canMoveDown
                    required property bool hasUsage
                    required property double usage
                    required property string usageText
                    objectName: "claude-account-" + name
                    width: rows.width
                    implicitHeight: line.implicitHeight
                    opacity: accounts.dragRow === index ? 0.5 : 1
                    ContextMenuArea {
                        id: rowMenu
                        entries: () => accounts.rowMenu(login.index)
                        onChosen: entry => accounts.rowMenuAction(login.index, entry.id)
                    }
                    DragHandler {
                        target: null
                        xAxis.enabled: false
                        // Not taken over by the scrolling pane around the section.
                        grabPermissions: PointerHandler.CanTakeOverFromAnything
                        onActiveChanged: active ? accounts.beginDrag(login.index) : accounts.endDrag()
                        onCentroidChanged: if (active) accounts.dragOver(list.midpoints(), login.mapToItem(rows, centroid.position).y)
                    }
                    // One line while the name keeps room beside the usage and the buttons; at a narrow
                    // pane the buttons go under it, so no label is squeezed away.
                    readonly property real nameRoom: 160
                    readonly property bool narrow: login.width < grip.implicitWidth + login.nameRoom + actions.implicitWidth
                                                   + 2 * line.columnSpacing
                                                   + (login.hasUsage ? usage.implicitWidth + line.columnSpacing : 0)
                    GridLayout {
                        id: line
                        anchors.fill: parent
                        columns: 4
                        rowSpacing: 4
                        columnSpacing: 8
                        Symbol {
                            id: grip
                            objectName: "claude-account-grip-" + login.name
                            name: "line.3.horizontal"
                            size: 12
                            color: login.palette.placeholderText
                            Accessible.ignored: true
                            Layout.row: 0
                            Layout.column: 0
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.row: 0
                            Layout.column: 1
                            Layout.fillWidth: true
                            RowLayout {
                                spacing: 6
                                Layout.fillWidth: true
                                // A long name is cut; the badge beside it keeps its words.
                                PlainLabel {
                                    objectName: "claude-account-name-" + login.name
                                    title: login.name
                                    Layout.fillWidth: true
                                    Layout.maximumWidth: implicitWidth
                                }
                                PlainLabel {
                                    objectName: "claude-account-first"
                                    visible: login.isFirst
                                    title: accounts.texts.newChats
                                    font.pixelSize: 10
                                    opacity: 0.7
                                    leftPadding: 5
                                    rightPadding: 5
                                    topPadding: 1
                                    bottomPadding: 1
                                    background: Rectangle { radius: height / 2; color: palette.mid; opacity: 0.4 }
                                }
                            }
                            PlainLabel {
                                objectName: "claude-account-email-" + login.name
                                title: login.email
                                font.pixelSize: 11
                                opacity: 0.7
                                Layout.fillWidth: true
                            }
                        }
                        RowLayout {
                            id: usage
                            visible: login.hasUsage
                            spacing: 8
                            Layout.row: 0
                            Layout.column: 2
                            UsageRing {
                                objectName: "claude-account-usage-" + login.name
                                fraction: login.usage
                                Accessible.name: login.usageText
                            }
                            PlainLabel {
                                objectName: "claude-account-percent-" + login.name
                                title: login.usageText
                                font.pixelSize: 11
                                opacity: 0.7
                            }
                        }
                        RowLayout {
                            id: actions
                            spacing: 8
                            Layout.row: login.narrow ? 1 : 0
                            Layout.column: login.narrow ? 1 : 3
                            Layout.columnSpan: login.narrow ? 3 : 1
                            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                            PlainButton {
                                objectName: "claude-account-login-" + login.name
                                text: accounts.texts.logIn
                                Accessible.name: text
                                onClicked: accounts.logIn(login.entryId)
                            }
                            // The main login cannot be removed; its place stays, so the buttons line up.
                            Item {
                                visible: login.isMain
                                implicitWidth: remove.implicitWidth
                                implicitHeight: 1
                            }
                            PlainButton {
                                id: remove
                                objectName: "claude-account-remove-" + login.name
                                visible: !login.isMain
                                text: accounts.texts.remove
                                Accessible.name: text
                                palette.buttonText: "red"
                                onClicked: accounts.beginRemove(login.entryId)
                            }
                            SymbolButton {
                                objectName: "claude-account-menu-" + login.name
                                symbol: "ellipsis"
                                flat: true
                                Accessible.name: accounts.texts.order
                                onClicked: rowMenu.show(accounts.rowMenu(login.index))
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            objectName: "claude-account-drop-line"
            visible: accounts.dropIndex >= 0
            readonly property Item before: accounts.dropIndex >= 0 && accounts.dropIndex < loginRows.count ? loginRows.itemAt(accounts.dropIndex) : null
            readonly property Item last: loginRows.count > 0 ? loginRows.itemAt(loginRows.count - 1) : null
            width: parent.width
            height: 2
            radius: 1
            color: palette.highlight
            y: before ? before.y - rows.spacing / 2 - 1 : last ? last.y + last.height + rows.spacing / 2 - 1 : 0
        }
    }
    PlainButton {
        objectName: "claude-account-add"
        text: accounts.texts.add
        Accessible.name: text
        onClicked: accounts.beginAdd()
    }
    HostSettingError { objectName: "claude-accounts-error"; error: accounts.error; Layout.fillWidth: true }
    SettingFooter { text: accounts.footer; Layout.fillWidth: true }

    Popup {
        objectName: "claude-account-add-alert"
        visible: accounts.addsAccount
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        onClosed: if (accounts.addsAccount) accounts.cancelAdd()
        ColumnLayout {
            spacing: 8
            PlainLabel { title: accounts.addTitle; font.bold: true }
            PlainLabel { text: accounts.addMessage; wrapMode: Text.Wrap; Layout.preferredWidth: 320 }
            PlainTextField {
                objectName: "claude-account-name"
                placeholderText: accounts.namePrompt
                Accessible.name: placeholderText
                text: accounts.name
                onTextEdited: accounts.name = text
                Layout.fillWidth: true
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                PlainButton { text: accounts.texts.cancel; Accessible.name: text; onClicked: accounts.cancelAdd() }
                PlainButton { objectName: "claude-account-add-confirm"; text: accounts.texts.add; Accessible.name: text; highlighted: true; onClicked: accounts.confirmAdd() }
            }
        }
    }
    Popup {
        objectName: "claude-account-remove-alert"
        visible: accounts.removing !== ""
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        onClosed: if (accounts.removing !== "") accounts.cancelRemove()
        ColumnLayout {
            spacing: 8
            PlainLabel { title: accounts.removeTitle; font.bold: true }
            PlainLabel { text: accounts.removeMessage; wrapMode: Text.Wrap; Layout.preferredWidth: 320 }
            RowLayout {
                Item { Layout.fillWidth: true }
                PlainButton { text: accounts.texts.cancel; Accessible.name: text; onClicked: accounts.cancelRemove() }
                PlainButton { objectName: "claude-account-remove-confirm"; text: accounts.texts.remove; Accessible.name: text; palette.buttonText: "red"; onClicked: accounts.confirmRemove() }
            }
        }
    }
}
