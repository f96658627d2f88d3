// The summary lines of the agents' `mg` calls: the command's words resolved against the host's
// chats, workspaces and panels, so the line names things as the user sees them and links to
// them (never to the workspace the chat already runs in).
#include <QStringList>

#include "MGKit/Chat/MGCall.hpp"
#include "MGKit/Chat/MGCallSummary.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

namespace {

// Turns one recognised `mg` call into a line of text with an optional link. mgSummary gives a
// skill a fixed line and hands a command to an MGCallContext made for that call, whose summary
// picks the wording by command name. The private lookups resolve the command's words to chats,
// workspaces and panels the host holds. A word that resolves to nothing is generally shown as it
// was typed, without a link. Paths are cut to their last part: "/work/app/" becomes "app", and "/"
// stays as it is.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// All letters are lowered first, so "old NOTES" becomes "Old Notes".
std::string capitalisedWords(const std::string& text) {
    QString s = QString::fromStdString(text).toLower();
    bool start = true;
    for (auto& ch : s) {
        if (ch.isSpace()) {
            start = true;
        } else if (start) {
            ch = ch.toUpper();
            start = false;
        }
    }
    return s.toStdString();
}

// Holds the host and the call by reference, so it must not outlive them; mgSummary uses it as a
// temporary within one expression.
class MGCallContext {
public:
    MGCallContext(const HostModel& host, std::string sessionId, MGCommand command, const ToolCallEntry& call)
        : host_(host), sessionId_(std::move(sessionId)), command_(std::move(command)), call_(call) {}

    MGCallSummary summary() const {
        const auto key = command_.name();
        // Empty when the command has no argument, so the texts below then simply end without a
        // name.
        const auto first = arg(0);
        if (key == "status") return {"Checked mossy.gecko's status", {}};
        if (key == "project list") return {"Listed projects", {}};
        if (key == "project add") return {"Added project " + lastComponent(first), {}};
        if (key == "workspace list") return {"Listed workspaces", {}};
        if (key == "workspace new") {
            std::string text = "Created workspace " + first;
            if (has("prompt") || has("agent")) text += " and started a chat";
            // The chat is the preferred link when the output names one. The workspace comes
            // second, and if the host does not hold it, the line has no link.
            if (auto chat = startedChat()) return {text, MGTarget::chat(*chat)};
            if (auto w = workspace(first)) return {text, MGTarget::workspace(w->id)};
            return {text, {}};
        }
        if (key == "workspace status") {
            auto w = workspace(option("workspace"));
            // The three known states get a capital; any other word is shown as given.
            std::string state = first == "doing" ? "Doing" : first == "review" ? "Review" : first == "done" ? "Done" : first;
            return {"Moved " + workspaceName(w) + " to " + state, target(w)};
        }
        if (key == "workspace remove") {
            auto w = workspace(first);
            // The workspace may already be gone from the host, so the typed word stands in for its
            // name. A removed workspace gets no link.
            return {"Removed workspace " + (w ? nameOf(*w) : first), {}};
        }
        if (key == "chat list") return {"Listed chats", {}};
        if (key == "chat new") {
            std::string text = "Started a chat";
            const auto named = option("workspace");
            const auto own = workspaceId();
            if (auto w = workspace(named)) {
                // The place is named only when it differs from the chat's own workspace: a chat in
                // "main" that starts another there reads "Started a chat", one started in "docs"
                // reads "Started a chat in docs".
                if (!own || *own != w->id) text += " in " + nameOf(*w);
            } else if (own) {
                text += " in " + named.value_or("");
            }
            if (auto chat = startedChat()) return {text, MGTarget::chat(*chat)};
            return {text, {}};
        }
        if (key == "chat send") return chatSummary([](const std::string& n) { return "Sent a message to " + n; });
        if (key == "chat wait") {
            // The wording follows the call's status, so the same line changes from "Waiting for"
            // to "Waited for" once the call is no longer pending or in progress.
            const bool active = call_.status == "pending" || call_.status == "in_progress";
            return chatSummary([active](const std::string& n) { return (active ? "Waiting for " : "Waited for ") + n; });
        }
        if (key == "chat read") return chatSummary([](const std::string& n) { return "Read " + n; });
        if (key == "chat set") {
            // Argument 0 is the chat, 1 the setting and 2 its value: the arguments "c1 mode fast"
            // give "Set mode of c1 to fast" if no chat with the id c1 is held.
            const auto k = arg(1), v = arg(2);
            return chatSummary([&](const std::string& n) { return "Set " + k + " of " + n + " to " + v; });
        }
        if (key == "chat answer") return chatSummary([](const std::string& n) { return "Answered " + n; });
        if (key == "panel list") return {"Listed panels", {}};
        if (key == "panel create") {
            const auto title = option("title").value_or("");
            auto p = panel(title);
            // The new panel is looked up by its title, so the link is there only once the host
            // holds the panel.
            return {"Created panel " + title, p ? std::optional(MGTarget::panel(p->id)) : std::nullopt};
        }
        if (key == "panel get") return panelSummary([](const std::string& n) { return "Read panel " + n; });
        if (key == "panel patch" || key == "panel set")
            return panelSummary([](const std::string& n) { return "Updated panel " + n; });
        if (key == "panel events") return panelSummary([](const std::string& n) { return "Took the events of panel " + n; });
        if (key == "panel scope") return panelSummary([](const std::string& n) { return "Moved panel " + n; });
        if (key == "panel adopt") return panelSummary([](const std::string& n) { return "Took over panel " + n; });
        if (key == "panel delete") {
            auto p = panel(first);
            return {"Deleted panel " + (p ? p->title : first), {}};
        }
        if (key == "import")
            return {(has("dry-run") ? "Checked what to import from " : "Imported projects from ") + capitalisedWords(first), {}};
        std::string text = "Ran mg";
        // Commands without a wording of their own show the subcommand's words only; arguments and
        // options stay out of the line.
        for (const auto& w : command_.subcommand) text += " " + w;
        return {text, {}};
    }

private:
    std::string arg(std::size_t i) const { return i < command_.arguments.size() ? command_.arguments[i] : std::string(); }
    bool has(const std::string& o) const { return command_.options.contains(o); }
    std::optional<std::string> option(const std::string& o) const {
        auto it = command_.options.find(o);
        return it == command_.options.end() ? std::nullopt : std::optional(it->second);
    }

    std::optional<std::string> workspaceId() const {
        auto it = host_.sessions().find(sessionId_);
        // Null both for a session the host does not hold and for a chat outside every workspace.
        return it == host_.sessions().end() ? std::nullopt : it->second.workspaceId;
    }

    // Finds the first output line that begins with "chat " and returns the rest of it. For
    // "ok\nchat 42" the second line gives "42". The last line needs no line break: its end is the
    // end of the text, and if it does not match, pos passes the size and the loop stops.
    std::optional<std::string> startedChat() const {
        const auto out = call_.outputText();
        std::size_t pos = 0;
        while (pos <= out.size()) {
            auto end = out.find('\n', pos);
            if (end == std::string::npos) end = out.size();
            auto line = out.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back(); // CR LF ends a line
            if (line.starts_with("chat ")) return line.substr(5);
            pos = end + 1;
        }
        return std::nullopt;
    }

    // A workspace goes by its branch, or without one by the last part of its worktree path.
    static std::string nameOf(const Workspace& w) { return w.branch ? *w.branch : lastComponent(w.worktreePath); }

    std::optional<Workspace> workspace(const std::optional<std::string>& reference) const {
        const auto own = workspaceId();
        const auto& all = host_.workspaces();
        // No reference means the chat's own workspace, which is null for a chat that has none.
        if (!reference) {
            if (!own) return std::nullopt;
            auto it = all.find(*own);
            return it == all.end() ? std::nullopt : std::optional(it->second);
        }
        std::optional<Workspace> first;
        const Workspace* ownWorkspace = nullptr;
        if (own)
            if (auto it = all.find(*own); it != all.end()) ownWorkspace = &it->second;
        for (const auto& [id, w] : all) {
            if (w.id != *reference && nameOf(w) != *reference) continue;
            // Several projects can have a workspace of the same name, so a match in the chat's own
            // project wins at once. Otherwise the first match in map order is returned after the
            // whole map was searched.
            if (ownWorkspace && w.projectId == ownWorkspace->projectId) return w;
            if (!first) first = w;
        }
        return first;
    }

    std::string workspaceName(const std::optional<Workspace>& w) const {
        const auto own = workspaceId();
        if (!w) return own ? option("workspace").value_or("workspace") : "workspace";
        // The chat's own workspace is not named, which gives "Moved workspace to Done"; another
        // one is, as in "Moved docs to Done".
        if (own && w->id == *own) return "workspace";
        return nameOf(*w);
    }

    std::optional<MGTarget> target(const std::optional<Workspace>& w) const {
        const auto own = workspaceId();
        if (!w || (own && w->id == *own)) return std::nullopt;
        return MGTarget::workspace(w->id);
    }

    std::optional<AgentPanel> panel(const std::string& reference) const {
        const auto own = workspaceId();
        // Panels are looked up within the chat's own workspace, so a chat outside every workspace
        // resolves none.
        if (!own) return std::nullopt;
        std::optional<AgentPanel> first;
        for (const auto& p : host_.panelsIn(*own)) {
            if (p.id != reference && p.title != reference) continue;
            // Titles need not be unique: a panel this chat owns wins over an earlier match with
            // another owner.
            if (p.ownerSessionId == sessionId_) return p;
            if (!first) first = p;
        }
        return first;
    }

    template <class Make>
    MGCallSummary chatSummary(Make make) const {
        auto r = arg(0);
        // "current" means the calling chat, as does its own id. Both read "this chat" and get no
        // link.
        if (r == "current") r = sessionId_;
        if (r == sessionId_) return {make("this chat"), {}};
        // Chats are found by id only. A held chat is shown by its title; any other word is passed
        // to make unchanged.
        if (auto it = host_.sessions().find(r); it != host_.sessions().end())
            return {make(it->second.title), MGTarget::chat(it->second.id)};
        return {make(r), {}};
    }

    template <class Make>
    MGCallSummary panelSummary(Make make) const {
        auto p = panel(arg(0));
        // Unlike a chat, a panel can be given by id or by title, and the line shows the title in
        // both cases.
        if (p) return {make(p->title), MGTarget::panel(p->id)};
        return {make(arg(0)), {}};
    }

    const HostModel& host_;
    std::string sessionId_;
    MGCommand command_;
    const ToolCallEntry& call_;
};

} // namespace

std::optional<MGCallSummary> HostModel::mgSummary(const ToolCallEntry& call, const std::string& sessionId) const {
    auto recognised = mgCall(call);
    // Null tells the caller that the tool call is not an `mg` call and has no summary line here.
    if (!recognised) return std::nullopt;
    if (std::holds_alternative<MGSkill>(*recognised)) return MGCallSummary{"Using mossy.gecko", std::nullopt};
    return MGCallContext(*this, sessionId, std::get<MGCommand>(*recognised), call).summary();
}

} // namespace mgkit
