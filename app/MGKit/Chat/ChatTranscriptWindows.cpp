// The questions the chat screens ask of an entry list: the latest entry, what is still running,
// the subagent tray, and how much of a long transcript to draw first.
#include <set>

#include <QString>
#include <QTextBoundaryFinder>

#include "MGKit/Chat/ChatTranscript.hpp"

namespace mgkit::ChatTranscript {

namespace {

// User-perceived characters, not bytes.
std::size_t graphemes(std::string_view text) {
    if (text.empty())
        return 0;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    std::size_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::size_t contentSize(const std::vector<PromptContent>& content) {
    std::size_t n = 0;
    for (const auto& part : content)
        if (const auto* t = std::get_if<mg_proto::domain::prompt::Text>(&part))
            n += graphemes(t->text);
    return n;
}

std::size_t entrySize(const ChatEntry& e, std::size_t rowCharacters) {
    if (const auto* u = e.as<entry::User>())
        return contentSize(u->content);
    if (const auto* d = e.as<entry::DeclinedPrompt>())
        return contentSize(d->content);
    if (const auto* a = e.as<entry::Assistant>())
        return graphemes(a->text);
    return rowCharacters;
}

} // namespace

std::optional<std::string> latestId(std::span<const ChatEntry> entries) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (!it->isMedia())
            return it->id();
    return std::nullopt;
}

std::vector<RunningActivity> workingActivities(std::span<const ChatEntry> entries) {
    // A running call that is the subagent's own launch is shown by the subagent, not listed again.
    std::set<std::string> described;
    for (const auto& e : entries)
        if (const auto* sub = e.subagent(); sub && sub->description)
            described.insert(*sub->description);
    std::vector<RunningActivity> out;
    for (const auto& e : entries)
        for (auto& a : e.runningActivities())
            if (!described.contains(a.title))
                out.push_back(std::move(a));
    return out;
}

std::vector<SubagentEntry> traySubagents(std::span<const ChatEntry> entries) {
    std::size_t start = 0;
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].isUser()) {
            start = i;
            break;
        }
    std::vector<SubagentEntry> out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (const auto* sub = entries[i].subagent(); sub && (i >= start || sub->isRunning()))
            out.push_back(*sub);
    return out;
}

std::size_t screenful(std::span<const ChatEntry> entries, std::size_t characters, std::size_t rowCharacters) {
    std::size_t total = 0, count = 0;
    for (auto it = entries.rbegin(); it != entries.rend() && total < characters; ++it) {
        total += entrySize(*it, rowCharacters);
        ++count;
    }
    return count;
}

std::span<const ChatEntry> recent(std::span<const ChatEntry> entries, std::size_t turns, std::size_t maxEntries) {
    // From the end: the turns-th prompt from the end starts the window when an earlier one exists.
    std::size_t start = 0, seen = 0;
    std::optional<std::size_t> candidate;
    for (std::size_t i = entries.size(); i-- > 0 && turns >= 1;) {
        if (!entries[i].isUser()) continue;
        if (++seen == turns) {
            candidate = i;
        } else if (candidate) {
            start = *candidate;
            break;
        }
    }
    if (entries.size() > maxEntries)
        start = std::max(start, entries.size() - maxEntries);
    return entries.subspan(start);
}

} // namespace mgkit::ChatTranscript
