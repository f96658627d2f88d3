import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The red caption under the controls whose request failed; nothing while there is no failure.
PlainLabel {
    property string error
    visible: error !== ""
    text: error
    color: "red"
    font.pixelSize: 11
    wrapMode: Text.Wrap
}
