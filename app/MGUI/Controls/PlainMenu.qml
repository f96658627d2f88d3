import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A menu whose entries may come from outside: its actions and submenus are drawn by the app's
// one menu entry, never by the IconLabel rows that read a tag as rich text. As wide as its
// widest entry, so that no title or key hint is cut.
Menu {
    id: menu
    delegate: PlainMenuItem {}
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
