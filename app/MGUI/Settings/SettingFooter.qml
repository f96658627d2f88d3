import QtQuick
import QtQuick.Controls

// The explanation under a settings section.
Label {
    font.pixelSize: 11
    opacity: 0.7
    wrapMode: Text.Wrap
}
