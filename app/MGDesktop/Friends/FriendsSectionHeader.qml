import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The small grey header over a group of rows on the friends pages.
PlainLabel {
    topPadding: 14
    bottomPadding: 4
    leftPadding: 4
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    color: palette.placeholderText
    Layout.fillWidth: true
}
