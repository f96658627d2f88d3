import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Agent sleep of one host: the switch, the cap on awake agents and the idle delay. The limits are
// enabled while the host has sleep on; every control shows what the host stored.
ColumnLayout {
    id: section
    property alias host: sleep.host
    property string label: sleep.title
    property string flashing: ""
    objectName: "agent-sleep-section"
    visible: sleep.shown
    spacing: 4
    AgentSleepModel { id: sleep; objectName: "agent-sleep-model" }
    RowLayout {
        Layout.fillWidth: true
        SettingHeader { flashing: section.flashing; setting: "agentSleep"; text: section.label; name: "agent-sleep-toggle-label"; bold: false; Layout.fillWidth: true }
        PlainSwitch {
            objectName: "agent-sleep-toggle"
            Accessible.name: section.label
            checked: sleep.agentSleep
            onToggled: {
                sleep.setAgentSleep(checked);
                checked = Qt.binding(function() { return sleep.agentSleep });
            }
        }
    }
    RowLayout {
        enabled: sleep.limitsEnabled
        Layout.fillWidth: true
        PlainLabel { title: sleep.maxAwakeTitle; Layout.fillWidth: true }
        PlainLabel { objectName: "max-awake-agents-value"; title: sleep.maxAwakeText; font.family: "monospace" }
        PlainButton { objectName: "max-awake-agents-decrease"; text: "\u2212"; Accessible.name: "Fewer awake agents"; enabled: sleep.canDecrease; onClicked: sleep.step(-1) }
        PlainButton { objectName: "max-awake-agents-increase"; text: "+"; Accessible.name: "More awake agents"; enabled: sleep.canIncrease; onClicked: sleep.step(1) }
    }
    RowLayout {
        enabled: sleep.limitsEnabled
        Layout.fillWidth: true
        PlainLabel { title: sleep.sleepAfterTitle; Layout.fillWidth: true }
        PlainComboBox {
            objectName: "sleep-after-picker"
            Accessible.name: sleep.sleepAfterTitle
            model: sleep.sleepAfterTexts
            currentIndex: sleep.sleepAfterIndex
            onActivated: function(index) {
                sleep.setSleepAfterIndex(index);
                currentIndex = Qt.binding(function() { return sleep.sleepAfterIndex });
            }
        }
    }
    HostSettingError { objectName: "agent-sleep-error"; error: sleep.error; Layout.fillWidth: true }
    SettingFooter { text: sleep.footer; Layout.fillWidth: true }
}
