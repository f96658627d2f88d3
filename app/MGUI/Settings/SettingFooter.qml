import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The explanation under a settings section.
PlainLabel {
    font.pixelSize: 11
    opacity: 0.7
    wrapMode: Text.Wrap
}
