#include "MGDesktop/Workspace/ArchivedChatsText.hpp"

#include <algorithm>

#include "MGKit/Workspace/ArchivedChats.hpp"

namespace mgdesktop {

QString ArchivedChatsText::listTitle() { return QString::fromUtf8(mgkit::archivedChats::listTitle); }
QString ArchivedChatsText::hint() { return QString::fromUtf8(mgkit::archivedChats::hint); }
QString ArchivedChatsText::removeMessage() { return QString::fromUtf8(mgkit::archivedChats::removeMessage); }
QString ArchivedChatsText::removeConfirmation() { return QString::fromUtf8(mgkit::archivedChats::removeConfirmation); }
QString ArchivedChatsText::remove() { return QString::fromUtf8(mgkit::archivedChats::remove); }
QString ArchivedChatsText::removeQuestion(const QString& chatTitle) { return mgkit::archivedChats::removeQuestion(chatTitle); }

double ArchivedChatsText::listHeight(int count, double room) {
    const double rows = count > 0 ? count * 28.0 + (count - 1) * 2.0 : 0.0;
    return std::max(0.0, std::min(rows, room - 28 - 72));
}

} // namespace mgdesktop
