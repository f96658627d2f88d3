import QtQuick
import QtQuick.Controls

// A busy indicator that draws nothing while it does not run. The style's spinner turns on the
// render thread as long as its content is visible, at no opacity too: one standing still in its
// place kept the window drawing every frame for nobody.
BusyIndicator {
    // Shown while running, and while it fades out after.
    contentItem.visible: running || contentItem.opacity > 0
}
