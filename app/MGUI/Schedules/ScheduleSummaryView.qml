import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One schedule at a glance: name, location, timing, its last error and its last check.
Column {
    id: summary
    property string name
    property string location
    property string timing
    property string lastError
    property string lastCheck
    property bool checkFailed
    property bool checkUnseen
    property string failureOutput
    // The runs' state names, most urgent first, and their words.
    property var states: []
    property string statesLabel: ""
    spacing: 3
    objectName: "schedule-" + summary.name
    Accessible.name: summary.name
    // The name, then the states of the schedule's runs when they have any to show.
    Row {
        width: summary.width
        spacing: 6
        PlainLabel {
            id: nameLabel
            width: Math.min(implicitWidth, summary.width - (marks.visible ? marks.width + parent.spacing : 0))
            anchors.verticalCenter: parent.verticalCenter
            text: summary.name
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        StateIconStack {
            id: marks
            objectName: "schedule-states-" + summary.name
            anchors.verticalCenter: parent.verticalCenter
            visible: summary.states.length > 0
            states: summary.states
            label: summary.statesLabel
            glyphSize: 16
        }
    }
    PlainLabel {
        width: summary.width
        title: summary.location
        font.pixelSize: 11
        opacity: 0.7
        elide: Text.ElideRight
    }
    PlainLabel {
        width: summary.width
        title: summary.timing
        font.pixelSize: 11
        opacity: 0.7
        elide: Text.ElideRight
    }
    Row {
        objectName: "schedule-error"
        visible: summary.lastError !== ""
        spacing: 4
        Symbol { name: "exclamationmark.triangle.fill"; size: 12; color: "#e5484d" }
        PlainLabel {
            width: summary.width - 16
            text: summary.lastError
            color: "#e5484d"
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Column {
        objectName: "schedule-last-check"
        visible: summary.lastCheck !== ""
        spacing: 1
        Accessible.name: summary.lastCheck
        Row {
            spacing: 4
            Symbol {
                visible: summary.checkUnseen
                name: "exclamationmark.triangle.fill"
                size: 12
                color: "#e5484d"
            }
            PlainLabel {
                title: summary.lastCheck
                font.pixelSize: 11
                color: summary.checkFailed || summary.checkUnseen ? "#e5484d" : summary.palette.text
                opacity: summary.checkFailed || summary.checkUnseen ? 1 : 0.7
            }
        }
        PlainLabel {
            visible: summary.failureOutput !== ""
            width: summary.width
            text: summary.failureOutput
            font.family: "monospace"
            font.pixelSize: 10
            opacity: 0.7
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
