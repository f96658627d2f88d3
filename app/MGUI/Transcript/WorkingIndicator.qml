import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The spinner at the end of a running chat: "Working…", or up to three running activities with
// their elapsed time and "and N more".
Column {
    id: indicator
    objectName: "chat-working"
    property var activities: []
    spacing: 4
    WorkingIndicatorModel {
        id: model
        activities: indicator.activities
        isRunning: indicator.visible
    }
    Row {
        spacing: 8
        Spinner { width: 16; height: 16; running: indicator.visible }
        PlainLabel {
            visible: !model.hasActivities
            title: model.workingText
            color: indicator.palette.placeholderText
        }
        ActivityRow { visible: model.hasActivities; row: model.firstRow }
    }
    Repeater {
        model: model.laterRows
        delegate: ActivityRow {
            required property var modelData
            x: 24
            row: modelData
        }
    }
    PlainLabel {
        x: 24
        visible: model.moreText !== ""
        title: model.moreText
        color: indicator.palette.mid
    }
    component ActivityRow: Row {
        property var row: ({})
        spacing: 6
        PlainLabel { title: row.title || ""; elide: Text.ElideMiddle; width: Math.min(implicitWidth, 400); color: indicator.palette.placeholderText }
        PlainLabel { visible: (row.elapsed || "") !== ""; title: row.elapsed || ""; font.family: "monospace"; color: indicator.palette.mid }
    }
}
