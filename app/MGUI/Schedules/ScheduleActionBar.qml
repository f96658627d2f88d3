import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Run now, run without the check (only for schedules with one), edit, and the enabled switch.
// What each does is the caller's.
RowLayout {
    id: bar
    property string name
    property bool hasCheck
    property bool enabledState
    property var texts: ({})
    signal runNow()
    signal runWithoutCheck()
    signal edit()
    signal toggled(bool enabled)
    spacing: 8
    SymbolButton {
        objectName: "schedule-run-now-" + bar.name
        text: bar.texts.runNow ?? ""
        symbol: "play.fill"
        symbolColor: bar.palette.highlight
        onClicked: bar.runNow()
    }
    SymbolButton {
        objectName: "schedule-run-without-check-" + bar.name
        visible: bar.hasCheck
        Accessible.name: bar.texts.runWithoutCheck ?? ""
        symbol: "forward.fill"
        ToolTip.visible: hovered
        ToolTip.text: bar.texts.runWithoutCheck ?? ""
        onClicked: bar.runWithoutCheck()
    }
    SymbolButton {
        objectName: "schedule-edit-" + bar.name
        text: bar.texts.edit ?? ""
        symbol: "pencil"
        onClicked: bar.edit()
    }
    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
    PlainSwitch {
        objectName: "schedule-enabled-" + bar.name
        Accessible.name: bar.texts.enabled ?? ""
        checked: bar.enabledState
        // The switch follows the host's answer, not the click.
        onToggled: {
            const wanted = checked;
            checked = Qt.binding(() => bar.enabledState);
            bar.toggled(wanted);
        }
    }
}
