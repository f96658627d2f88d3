/*
 * Turns friend requests, chats, shared projects and access records into display texts, and looks
 * up and edits access records by value. access() supplies the record to start from, even for a
 * friend without an entry; setting() and withRunPolicy() return a changed copy, so an edit takes
 * effect only where the caller passes the result on. No state is kept between calls.
 */
#include "MGKit/Friends/FriendRecords.hpp"
#include "MGKit/Records/Coding.hpp"

#include <QStringList>

namespace mgkit {

namespace {
const QString separator = QStringLiteral(" \u00B7 ");
} // namespace

// Falls back from handle to email to id; only a handle gets the "@".
QString title(const mg_proto::friends::FriendRequest& r) {
    if (r.handle) return QStringLiteral("@") + qs(*r.handle);
    if (r.email) return qs(*r.email);
    return qs(r.id);
}

QString title(const mg_proto::friends::FriendChat& c) {
    return QStringLiteral("@") + qs(c.handle) + separator + qs(c.projectName) + separator + qs(c.hostName);
}

QString title(AccessLevel level) {
    return level == AccessLevel::Read ? QStringLiteral("Read only") : QStringLiteral("Read & write");
}

QString rawValue(AccessLevel level) {
    return level == AccessLevel::Read ? QStringLiteral("read") : QStringLiteral("readWrite");
}

// The inverse of rawValue(). The match is exact, so "ReadWrite" or an empty text gives none.
std::optional<AccessLevel> accessLevelFrom(const QString& raw) {
    if (raw == QLatin1String("read")) return AccessLevel::Read;
    if (raw == QLatin1String("readWrite")) return AccessLevel::ReadWrite;
    return std::nullopt;
}

// Includes the host, so equal project ids on two hosts stay distinct.
std::string id(const FriendProject& p) { return p.hostId + "/" + p.projectId; }

QString line(const FriendProject& p) { return qs(p.name) + separator + qs(p.hostName) + separator + title(p.level); }

std::optional<AccessLevel> level(const FriendAccess& access, const std::string& projectId) {
    for (const auto& p : access.projects)
        if (p.projectId == projectId) return p.level;
    return std::nullopt;
}

FriendAccess setting(const FriendAccess& access, std::optional<AccessLevel> level, const std::string& projectId) {
    auto out = access;
    // The old entry is removed first, so a project is listed at most once; the new one goes to the
    // end. Without a level only the removal happens, which ends the sharing.
    std::erase_if(out.projects, [&](const auto& p) { return p.projectId == projectId; });
    if (level) out.projects.push_back({projectId, *level});
    return out;
}

FriendAccess withRunPolicy(const FriendAccess& access, RunPolicy policy) {
    auto out = access;
    out.runPolicy = policy;
    return out;
}

FriendAccess access(const mg_proto::friends::FriendsState& state, const std::string& handle) {
    for (const auto& a : state.access)
        if (a.handle == handle) return a;
    // No entry means no shared projects and the Auto run policy.
    return FriendAccess{handle, {}, RunPolicy::Auto};
}

QString approvalText(const mg_proto::domain::QueuedPrompt& prompt) {
    QStringList texts;
    // Parts other than text are skipped, so a prompt without any text gives an empty string.
    for (const auto& part : prompt.content)
        if (const auto* t = std::get_if<mg_proto::domain::prompt::Text>(&part)) texts << qs(t->text);
    return texts.join(QStringLiteral("\n\n"));
}

QString mentionSummary(const std::string& handle, const std::vector<FriendProject>& projects) {
    // Gives "1 shared project", but "0 shared projects" and "2 shared projects".
    return QStringLiteral("@") + qs(handle) + separator + QString::number(projects.size()) + QStringLiteral(" shared ") +
           (projects.size() == 1 ? QStringLiteral("project") : QStringLiteral("projects"));
}

QString mentionHelp(const std::vector<FriendProject>& projects) {
    QStringList lines;
    for (const auto& p : projects) lines << line(p);
    return lines.join(QLatin1Char('\n'));
}

bool isValidHandle(const QString& handle) {
    // Every allowed character is one code unit, so the length in units is the length in characters.
    if (handle.size() < 3 || handle.size() > 20) return false;
    for (QChar c : handle) {
        const auto u = c.unicode();
        // Compared by range rather than by letter class, which would admit other alphabets:
        // "fox_1" passes, "Fox" fails at its capital.
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')) return false;
    }
    return true;
}

QString trimmedBlanks(const QString& text) {
    // Line breaks are kept. For text of blanks only, from reaches to and the result is empty.
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

} // namespace mgkit
