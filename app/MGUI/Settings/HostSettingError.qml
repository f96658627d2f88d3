import QtQuick
import QtQuick.Controls

// The red caption under the controls whose request failed; nothing while there is no failure.
Label {
    property string error
    visible: error !== ""
    text: error
    color: "red"
    font.pixelSize: 11
    wrapMode: Text.Wrap
}
