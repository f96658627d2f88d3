import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A workspace's orchestrator role in the shared role form: what it looks after, its
// instructions, where requests go and when its chat rolls over. Shown while the sidebar holds
// an editor; Save closes it only once the host took the role.
SheetDialog {
    id: root
    readonly property OrchestratorRoleForm form: formLoader.item as OrchestratorRoleForm
    firstField: root.form ? root.form.firstField : null
    defaultButton: saveButton
    // Return in either text area starts a new line.
    returnPressesDefault: !(root.form && root.form.editsText)
    objectName: "orchestrator-role-dialog"
    required property DesktopSidebarModel sidebar
    readonly property OrchestratorRoleSheetModel model: root.sidebar.orchestratorRoleEditor
    modal: true
    width: 520
    visible: root.model !== null
    title: root.model ? root.model.title : ""
    closePolicy: Popup.CloseOnEscape
    onRejected: root.sidebar.closeOrchestratorRoleEditor()

    // The content as the dialog's child, not its contentItem: ids inside a deferred contentItem
    // are not deferred with it. The form is made for each editor, so its bindings start from a
    // model that is there.
    ScrollView {
        id: scroller
        objectName: "orchestrator-role-scroll"
        anchors.fill: parent
        implicitWidth: 480
        implicitHeight: Math.min(formLoader.implicitHeight, root.parent ? root.parent.height * 0.75 : 600)
        contentWidth: availableWidth
        clip: true
        // While the form runs past the sheet the bar stays in sight, so its end (the rollover
        // and its footer) is seen to be there.
        // The form stops short of the bar rather than running under it.
        rightPadding: roleBar.policy === ScrollBar.AlwaysOn ? roleBar.width + 4 : 0
        ScrollBar.vertical: ScrollBar {
            id: roleBar
            objectName: "orchestrator-role-scroll-bar"
            parent: scroller
            x: scroller.mirrored ? 0 : scroller.width - width
            y: scroller.topPadding
            height: scroller.availableHeight
            policy: scroller.contentHeight > scroller.availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        Loader {
            id: formLoader
            width: scroller.availableWidth
            active: root.model !== null
            sourceComponent: OrchestratorRoleForm {
                width: formLoader.width
                model: OrchestratorRoleSheetForm.of(root.model)
            }
        }
    }

    footer: DialogButtonBox {
        PlainButton {
            objectName: "orchestrator-role-cancel"
            text: root.model ? root.model.cancelLabel : ""
            Accessible.name: text
            onClicked: root.model.cancel()
        }
        PlainButton {
            id: saveButton
            objectName: "orchestrator-role-save"
            text: root.model ? root.model.saveTitle : ""
            Accessible.name: text
            enabled: root.model !== null && root.model.canSave
            onClicked: root.model.save()
        }
    }
}
