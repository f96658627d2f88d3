import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The schedule editor over the window: the form on the draft, its title, Cancel and Create (or
// Save). Create saves the draft; the section closes the sheet once the host took it, and a
// failure stays in the form's red row.
Popup {
    id: sheet
    objectName: "schedule-editor-sheet"
    property ScheduleEditorModel model: null
    property real sheetHeight: 760
    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    height: sheet.sheetHeight
    modal: true
    padding: 0
    visible: sheet.model !== null
    closePolicy: Popup.CloseOnEscape
    // The keys go to the sheet, so Escape cancels it.
    focus: true
    onClosed: if (sheet.model !== null) sheet.cancelled()

    Loader {
        anchors.fill: parent
        active: sheet.model !== null
        sourceComponent: ColumnLayout {
            // Opened, its first field takes the keys.
            Connections {
                target: sheet
                function onOpened() { form.firstField.forceActiveFocus() }
            }
            spacing: 0
            PlainLabel {
                objectName: "schedule-editor-title"
                title: sheet.model.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                Layout.bottomMargin: 10
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: sheet.palette.mid }
            Flickable {
                id: scroller
                objectName: "schedule-editor-scroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentHeight: form.implicitHeight + 32
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                ScheduleEditorForm {
                    id: form
                    x: 16
                    y: 16
                    width: scroller.width - 32
                    model: sheet.model
                    promptEditor: Component { SchedulePromptEditor {} }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: sheet.palette.mid }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 8
                Item { Layout.fillWidth: true }
                PlainButton {
                    objectName: "schedule-cancel"
                    text: sheet.model.texts.cancel
                    Accessible.name: text
                    onClicked: sheet.cancelled()
                }
                PlainButton {
                    objectName: "schedule-save"
                    text: sheet.model.saveTitle
                    Accessible.name: text
                    highlighted: true
                    enabled: sheet.model.canSave
                    onClicked: sheet.model.submit()
                }
            }
        }
    }
}
