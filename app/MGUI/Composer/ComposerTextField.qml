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
    // Another chat's composer (a screen that keeps its view and shows the next chat): its text
    // and its own cursor, not the cursor the old text left.
    onComposerChanged: edit.show(field.composer)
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
            // Not bound: the composer's text comes in through show() and onTextChanged below, so
            // the cursor the replaced text leaves is never reported to a composer as the person's.
            property bool syncing: false
            onTextChanged: if (field.composer && !syncing && field.composer.text !== text) field.composer.text = text
            onSelectionStartChanged: report()
            onSelectionEndChanged: report()
            onCursorPositionChanged: report()
            onCursorRectangleChanged: scroller.ensureVisible(cursorRectangle)
            // Whether the composer's text is shown: not before the edit is complete, whose
            // completion would put its cursor back at the start. A view around may hand it the
            // keys first (its own completion comes in any order): then it shows it at once, so
            // the cursor reported is the composer's own.
            property bool ready: false
            onActiveFocusChanged: {
                if (activeFocus && !ready) {
                    ready = true;
                    show(field.composer);
                }
                keys.focused = activeFocus;
                report();
            }
            Component.onCompleted: if (!ready) {
                ready = true;
                show(field.composer);
            }
            function report() {
                if (!syncing) keys.selectionMoved(selectionStart, selectionEnd);
            }
            // The composer's text with its cursor where the typing was (a chat shown again), or
            // after the text when it keeps none.
            // Left to the interpreter (its argument has no type): Qt 6.4's compiled form of it
            // destroys one string twice.
            function show(c) {
                if (!edit.ready) return;
                edit.syncing = true;
                if (!c) edit.clear();
                else if (edit.text !== c.text) edit.text = c.text;
                if (c && c.hasSelection) edit.select(Math.min(c.selectionStart, edit.length), Math.min(c.selectionEnd, edit.length));
                else edit.cursorPosition = edit.length;
                edit.syncing = false;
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
                function onTextChanged() {
                    if (field.composer.text !== edit.text) edit.show(field.composer);
                }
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
