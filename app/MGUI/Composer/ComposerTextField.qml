import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The editing surface of every composer: plain text mirrored into the composer model, growing
// from one line up to twelve (or 40 % of the window) and scrolling beyond. The keys, paste and
// height follow ComposerTextController.
Item {
    id: field
    required property ComposerModel composer
    property SuggestionListModel suggestions: null
    property ChatController chat: null
    property string prompt
    property string identifier: "composer-field"
    readonly property alias editor: edit
    signal submit()

    implicitHeight: keys.fieldHeight(edit.contentHeight, lineHeight.height, field.Window.height)
    implicitWidth: 400

    TextMetrics { id: lineHeight; font: edit.font; text: "Xg" }

    ComposerTextController {
        id: keys
        composer: field.composer
        suggestions: field.suggestions
        chat: field.chat
        onSendRequested: field.submit()
        onFocusNextRequested: backward => {
            const next = edit.nextItemInFocusChain(!backward);
            if (next) next.forceActiveFocus(backward ? Qt.BacktabFocusReason : Qt.TabFocusReason);
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: edit.contentHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        function ensureVisible(r) {
            if (contentY >= r.y) contentY = r.y;
            else if (contentY + height <= r.y + r.height) contentY = r.y + r.height - height;
        }

        TextEdit {
            id: edit
            objectName: field.identifier
            width: scroller.width
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            persistentSelection: true
            color: field.palette.text
            selectionColor: field.palette.highlight
            selectedTextColor: field.palette.highlightedText
            font.pixelSize: 14
            Accessible.name: field.prompt
            Accessible.role: Accessible.EditableText
            text: field.composer ? field.composer.text : ""
            property bool syncing: false
            property bool placed: false
            onTextChanged: if (field.composer && !syncing && field.composer.text !== text) field.composer.text = text
            onSelectionStartChanged: report()
            onSelectionEndChanged: report()
            onCursorPositionChanged: report()
            onCursorRectangleChanged: scroller.ensureVisible(cursorRectangle)
            onActiveFocusChanged: {
                place();
                keys.focused = activeFocus;
                report();
            }
            Component.onCompleted: place()
            function report() {
                if (!syncing) keys.selectionMoved(selectionStart, selectionEnd);
            }
            // A field made for a composer that holds text (a chat shown again) starts where the
            // typing was, or after the text, not at its start.
            function place() {
                if (placed || !field.composer) return;
                placed = true;
                const c = field.composer;
                syncing = true;
                if (c.hasSelection) select(Math.min(c.selectionStart, length), Math.min(c.selectionEnd, length));
                else cursorPosition = length;
                syncing = false;
            }
            // Ctrl+Return is this field's own send key, ahead of any window shortcut on it (an
            // open question card's Submit).
            Keys.onShortcutOverride: event => {
                event.accepted = (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    && (event.modifiers & Qt.ControlModifier);
            }
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Paste)) {
                    if (!keys.paste()) edit.paste();
                    event.accepted = true;
                    return;
                }
                event.accepted = keys.keyPressed(event.key, event.modifiers);
            }
            Connections {
                target: field.composer
                function onSelectionChanged() {
                    const c = field.composer;
                    if (!c.hasSelection || (c.selectionStart === edit.selectionStart && c.selectionEnd === edit.selectionEnd)) return;
                    edit.syncing = true;
                    edit.select(c.selectionStart, c.selectionEnd);
                    edit.syncing = false;
                }
            }
        }
    }

    PlainLabel {
        objectName: field.identifier + "-placeholder"
        visible: field.composer !== null && field.composer.isTextEmpty
        title: field.prompt
        font: edit.font
        color: field.palette.placeholderText
        elide: Text.ElideRight
        width: parent.width
        Accessible.ignored: true
    }
}
