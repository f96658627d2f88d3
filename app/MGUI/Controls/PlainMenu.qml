import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A menu whose entries may come from outside: its actions and submenus are drawn by the app's
// one menu entry, never by the IconLabel rows that read a tag as rich text. As wide as its
// widest entry, so that no title or key hint is cut.
Menu {
    id: menu
    delegate: PlainMenuItem {}
    // A press that opens a menu on text gives the keys to that text, where typing is lost. Given
    // where the keys were before the press, they go back there once the menu closes, unless
    // what it did sent them on. It opens where the press was (`at`, in its parent's terms), not
    // where the system says the pointer is now.
    property Item keysBefore: null
    property Item keysAfter: null
    function popupAfterPress(before: Item, after: Item, at: point) {
        menu.keysBefore = before !== after ? before : null;
        menu.keysAfter = after;
        menu.popup(at);
    }
    onClosed: {
        // Still on the pressed item, or on the scope around it that gets them back next.
        const now = menu.keysAfter ? menu.keysAfter.Window.activeFocusItem : null;
        let untouched = now === null;
        for (let i = menu.keysAfter; i && !untouched; i = i.parent) untouched = i === now;
        if (menu.keysBefore && untouched) menu.keysBefore.forceActiveFocus();
        menu.keysBefore = null;
        menu.keysAfter = null;
    }
    // Bound rather than measured when the menu is about to show: an entry's row is first laid
    // out only once the menu is in the window, so at a first opening its width still lacked
    // the keys ("New Termi…").
    width: {
        var widest = 200;
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i);
            if (item) widest = Math.max(widest, Math.ceil(item.implicitWidth) + menu.leftPadding + menu.rightPadding);
        }
        return widest;
    }
}
