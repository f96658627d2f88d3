import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The toolbar's badge of the Claude session limit of the login in use: ring, percentage and,
// when asked, when the window resets; a click shows every login's limits. Without a current
// session window it takes no room.
Button {
    id: badge
    required property RateLimitsModel limits
    objectName: "rate-limit-badge"
    visible: limits.shows
    flat: true
    padding: 2
    Accessible.name: UsageTexts.badgeHelp
    ToolTip.text: UsageTexts.badgeHelp
    ToolTip.visible: hovered
    ToolTip.delay: 0
    contentItem: RowLayout {
        spacing: 6
        UsageRing { fraction: badge.limits.fraction }
        PlainLabel {
            objectName: "rate-limit-percent"
            title: badge.limits.percent
            font.family: "monospace"
        }
        PlainLabel {
            objectName: "rate-limit-reset"
            visible: text !== ""
            title: badge.limits.resetText
            color: badge.palette.placeholderText
        }
    }
    onClicked: details.open()
    Popup {
        id: details
        objectName: "rate-limit-popover"
        // Under the badge, its trailing edge on the badge's: the badge sits at the window's end.
        x: badge.width - width
        y: badge.height + 4
        padding: 12
        contentWidth: detailsView.width
        contentHeight: detailsView.implicitHeight
        RateLimitDetailsView {
            id: detailsView
            limits: badge.limits
        }
    }
}
