import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A menu whose entries may come from outside: its actions and submenus are drawn by plain-text
// entries, never by the IconLabel rows that read a tag as rich text.
Menu {
    delegate: PlainMenuItem {}
}
