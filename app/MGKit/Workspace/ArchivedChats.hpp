#pragma once
// The texts of the archived chats list: the button's count, the list's title and hint, the
// removal's question, and how long ago a chat was last active.

#include <cstdint>

#include <QString>

namespace mgkit::archivedChats {

inline constexpr const char* symbol = "archivebox";
inline constexpr const char* identifier = "archived-chats";
inline constexpr const char* listTitle = "Archived Chats";
inline constexpr const char* hint = "Chats return to the tabs when you send them a message.";
inline constexpr const char* remove = "Remove";
inline constexpr const char* removeSymbol = "trash";
inline constexpr const char* removeConfirmation = "Remove Chat";
inline constexpr const char* removeMessage = "Its conversation is deleted. This cannot be undone.";

// "Archived (3)".
QString title(int count);
// "Remove “Title”?"
QString removeQuestion(const QString& chatTitle);
// "just now", "5 minutes ago", "yesterday", "3 weeks ago", "last year": whole units, named
// where a name exists.
QString lastActivity(std::int64_t atMs, std::int64_t nowMs);
// The popover's rows take n × 28 + (n − 1) × 2 points, at most `maxHeight` − 72.
double listHeight(int count, double maxHeight);

} // namespace mgkit::archivedChats
