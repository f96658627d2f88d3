/*
 * Hands the shared archived chats wording and list sizing to QML, turning the library's UTF-8
 * texts into QString on each call and keeping no state of its own.
 */
#include "MGDesktop/Workspace/ArchivedChatsText.hpp"

#include "MGKit/Workspace/ArchivedChats.hpp"

namespace mgdesktop {

QString ArchivedChatsText::listTitle() { return QString::fromUtf8(mgkit::archivedChats::listTitle); }
QString ArchivedChatsText::hint() { return QString::fromUtf8(mgkit::archivedChats::hint); }
QString ArchivedChatsText::removeMessage() { return QString::fromUtf8(mgkit::archivedChats::removeMessage); }
QString ArchivedChatsText::removeConfirmation() { return QString::fromUtf8(mgkit::archivedChats::removeConfirmation); }
QString ArchivedChatsText::remove() { return QString::fromUtf8(mgkit::archivedChats::remove); }
QString ArchivedChatsText::removeQuestion(const QString& chatTitle) { return mgkit::archivedChats::removeQuestion(chatTitle); }

// An infinite room stays infinite after the 28 is taken off, so the value used before the window
// is known still passes through. A room of 300 leaves 272.
double ArchivedChatsText::listHeight(int count, double room) {
    // The window's room less the popover's title.
    return mgkit::archivedChats::listHeight(count, room - 28);
}

} // namespace mgdesktop
