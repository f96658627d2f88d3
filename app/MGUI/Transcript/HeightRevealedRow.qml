import QtQuick
import MossyGecko.UI

// A row that shows and hides by growing and shrinking its height, its content uncovered from the
// top and fading in; at once when motion is reduced.
Item {
    id: row
    property bool isShown: false
    default property alias content: holder.data
    readonly property real fraction: reveal
    property real reveal: isShown ? 1 : 0
    Behavior on reveal {
        enabled: !TranscriptUi.reduceMotion
        NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
    }
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height * reveal
    clip: true
    visible: reveal > 0
    Item {
        id: holder
        width: row.width
        height: childrenRect.height
        opacity: row.reveal
    }
}
