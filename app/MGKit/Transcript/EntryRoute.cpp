/*
 * Picks the view for a transcript entry from the entry's type and the caller's flags, together
 * with the data that view is handed. A single call and a group of calls are taken out first, as
 * both end up as tool runs; the other types go through a visit that fills only the fields their
 * view needs and leaves the rest at the defaults. The chosen view can then be turned into the
 * string the delegates select by, and the ids of calls with a background task are gathered from
 * the session separately. No state is kept between calls.
 */
#include "MGKit/Transcript/EntryRoute.hpp"

namespace mgkit {

namespace {
bool isBlankText(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}
} // namespace

EntryRoute route(const ChatEntry& entry, const EntryFlags& flags) {
    EntryRoute r;
    // A set isGroupOpen wins even when it is false, so the latest entry can still come out closed;
    // only an unset one falls back to isLatest.
    const bool isOpen = flags.isGroupOpen.value_or(flags.isLatest);
    if (const auto* call = entry.as<ToolCallEntry>()) {
        r.view = EntryView::toolRun;
        // The run takes over the call's own id and copies the call, so the route doesn't depend on
        // the entry living on.
        r.run = ToolRun{call->id, {*call}, ToolRunHeader::alone, isOpen};
        return r;
    }
    if (const auto* group = entry.as<entry::ToolGroup>()) {
        r.view = EntryView::toolRun;
        r.run = ToolRun{group->id, group->calls, flags.isGroupSpaced ? ToolRunHeader::space : ToolRunHeader::shown, isOpen};
        return r;
    }
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, entry::User>) {
                r.view = EntryView::userMessage;
            } else if constexpr (std::is_same_v<T, entry::DeclinedPrompt>) {
                r.view = EntryView::declinedMessage;
            } else if constexpr (std::is_same_v<T, entry::Assistant>) {
                r.view = EntryView::assistantMessage;
                r.isStreaming = flags.isLatest && flags.isWorking && flags.fadesStreamedText;
                if (flags.canFork) r.forkSeq = e.seqs.last;
            } else if constexpr (std::is_same_v<T, ThoughtEntry>) {
                r.isThinking = flags.isLatest && flags.isWorking;
                // Uses isThinking, so that has to be set first: a blank thought has a view while
                // it is thinking and turns to "nothing" as soon as it isn't.
                r.view = r.isThinking || !isBlankText(e.text) ? EntryView::thought : EntryView::nothing;
            } else if constexpr (std::is_same_v<T, SubagentEntry>) {
                r.view = EntryView::subagent;
            } else if constexpr (std::is_same_v<T, MediaEntry>) {
                r.view = EntryView::media;
            } else if constexpr (std::is_same_v<T, entry::Plan>) {
                r.view = EntryView::plan;
            } else if constexpr (std::is_same_v<T, PermissionEntry>) {
                r.view = EntryView::permission;
            } else if constexpr (std::is_same_v<T, QuestionEntry>) {
                r.view = EntryView::question;
            } else if constexpr (std::is_same_v<T, TerminalAskEntry>) {
                r.view = EntryView::terminalAsk;
            } else if constexpr (std::is_same_v<T, entry::Notice>) {
                r.view = EntryView::notice;
            }
        },
        entry.value());
    return r;
}

QString viewName(EntryView view) {
    switch (view) {
    case EntryView::nothing: return QStringLiteral("nothing");
    case EntryView::userMessage: return QStringLiteral("userMessage");
    case EntryView::declinedMessage: return QStringLiteral("declinedMessage");
    case EntryView::assistantMessage: return QStringLiteral("assistantMessage");
    case EntryView::thought: return QStringLiteral("thought");
    case EntryView::toolRun: return QStringLiteral("toolRun");
    case EntryView::subagent: return QStringLiteral("subagent");
    case EntryView::media: return QStringLiteral("media");
    case EntryView::plan: return QStringLiteral("plan");
    case EntryView::permission: return QStringLiteral("permission");
    case EntryView::question: return QStringLiteral("question");
    case EntryView::terminalAsk: return QStringLiteral("terminalAsk");
    case EntryView::notice: return QStringLiteral("notice");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new view is not handled here.
    return {};
}

std::set<std::string> backgroundToolCalls(const AgentSession& session) {
    std::set<std::string> out;
    // Tasks without a tool call are skipped, and two tasks of one call give a single id.
    for (const auto& t : session.backgroundTasks)
        if (t.toolCallId) out.insert(*t.toolCallId);
    return out;
}

} // namespace mgkit
