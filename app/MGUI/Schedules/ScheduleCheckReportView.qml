import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// What one test of a schedule's check did: the outcome, red unless the command exited with 0,
// then its standard output and error, each cut at twenty lines.
ColumnLayout {
    id: view
    objectName: "schedule-check-report"
    // {summary, isFailure, stdout, stderr}
    required property var report
    property var texts: ({})
    spacing: 6
    Accessible.name: view.report.summary ?? ""

    PlainLabel {
        objectName: "schedule-check-report-summary"
        title: view.report.summary ?? ""
        font.weight: Font.DemiBold
        color: view.report.isFailure ? "red" : view.palette.text
    }
    Repeater {
        model: [
            { title: view.texts.stdout ?? "stdout", text: view.report.stdout ?? "", name: "schedule-check-report-stdout" },
            { title: view.texts.stderr ?? "stderr", text: view.report.stderr ?? "", name: "schedule-check-report-stderr" }
        ]
        delegate: ColumnLayout {
            id: block
            required property var modelData
            visible: block.modelData.text !== ""
            spacing: 2
            Layout.fillWidth: true
            PlainLabel { title: block.modelData.title; font.pixelSize: 11; opacity: 0.7 }
            TextEdit {
                objectName: block.modelData.name
                Layout.fillWidth: true
                text: block.modelData.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 11
                color: view.palette.text
            }
        }
    }
}
