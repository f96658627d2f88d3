/*
 * Derives what the screens ask of an entry from the fields the fold has already filled in, and
 * changes no entry. ChatEntry's methods test which alternative the entry holds and pass the
 * question on to it; an alternative with nothing to report gives false or an empty list. Running
 * state and elapsed time rest on two shared helpers, so single calls and calls in groups are
 * judged alike.
 */
#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

namespace {
// A status outside these two, an unknown one included, counts as no longer running. Subagents keep
// a state of their own and are not tested here.
bool isRunningStatus(const std::string& status) { return status == "pending" || status == "in_progress"; }

// Divides the difference by 1000: a start of 1000 and an end of 3500 give 2.5. Without an end
// there is no duration rather than one up to now.
std::optional<double> secondsBetween(std::int64_t start, std::optional<std::int64_t> end) {
    if (!end)
        return std::nullopt;
    return static_cast<double>(*end - start) / 1000.0;
}
} // namespace

ToolCallEntry ToolCallEntry::running(std::string id, std::string title, std::string kind) {
    ToolCallEntry call;
    call.id = std::move(id);
    call.title = std::move(title);
    call.kind = std::move(kind);
    call.status = "in_progress";
    return call;
}

bool ToolCallEntry::isRunning() const noexcept { return isRunningStatus(status); }

std::optional<double> ToolCallEntry::seconds() const noexcept { return secondsBetween(startedAt, finishedAt); }

// For "mcp__files__read_all" the cuts fall on the two underscores after "files", giving server
// "files" and tool "read_all". Later underscores stay in the tool's name, and what lies between
// the cuts is dropped.
std::optional<McpTool> ToolCallEntry::mcpTool() const {
    constexpr std::string_view prefix = "mcp__";
    if (!toolName || !toolName->starts_with(prefix))
        return std::nullopt;
    std::string_view rest = std::string_view(*toolName).substr(prefix.size());
    // At most two cuts at "_", empty pieces kept.
    auto first = rest.find('_');
    if (first == std::string_view::npos)
        return std::nullopt;
    auto second = rest.find('_', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    return McpTool{std::string(rest.substr(0, first)), std::string(rest.substr(second + 1))};
}

std::string ToolCallEntry::outputText() const {
    std::string out;
    // Tells whether a text came before, which an empty `out` cannot: the texts "" and "b" must
    // give a newline and then "b".
    bool any = false;
    for (const auto& content : contents) {
        if (const auto* text = std::get_if<toolcontent::Text>(&content)) {
            if (any)
                out += '\n';
            out += text->text;
            any = true;
        }
    }
    return out;
}

bool MediaEntry::isVideo() const noexcept { return mimeType.starts_with("video/"); }

bool PermissionOption::isAllow() const noexcept { return kind.starts_with("allow"); }

std::optional<std::string> PermissionEntry::command() const {
    if (rawInput.kind() != JSONValue::Case::Object)
        return std::nullopt;
    return rawInput["command"].string();
}

std::string PermissionEntry::headline() const {
    if (command())
        return rawInput["description"].string().value_or(commandHeadline);
    return "Allow " + toolTitle + "?";
}

std::optional<double> SubagentEntry::seconds() const noexcept { return secondsBetween(startedAt, finishedAt); }

// Needs an `id` member in each alternative, so a new one without it does not compile. The
// reference points into this entry and lives no longer than it.
const std::string& ChatEntry::id() const noexcept {
    return std::visit([](const auto& e) -> const std::string& { return e.id; }, v_);
}

const std::string& ChatEntry::rowId() const noexcept {
    if (const auto* group = as<entry::ToolGroup>(); group && !group->calls.empty())
        return group->calls.front().id;
    return id();
}

// A user entry keeps no sequence range, so its number is compared through the "user-" id the fold
// gives it; changing that prefix there breaks this lookup.
bool ChatEntry::shows(std::int64_t seq) const {
    if (const auto* assistant = as<entry::Assistant>())
        return assistant->seqs.contains(seq);
    if (const auto* user = as<entry::User>())
        return user->id == "user-" + std::to_string(seq);
    return false;
}

// A group reports each of its running calls, a subagent only itself and not the calls in its own
// transcript.
std::vector<std::string> ChatEntry::runningIds() const {
    std::vector<std::string> ids;
    if (const auto* call = as<ToolCallEntry>()) {
        if (call->isRunning())
            ids.push_back(call->id);
    } else if (const auto* group = as<entry::ToolGroup>()) {
        for (const auto& c : group->calls)
            if (c.isRunning())
                ids.push_back(c.id);
    } else if (const auto* sub = as<SubagentEntry>()) {
        if (sub->isRunning())
            ids.push_back(sub->id);
    }
    return ids;
}

// Unlike runningIds, this leaves subagents out: only tool calls, alone or in a group, are listed.
std::vector<RunningActivity> ChatEntry::runningActivities() const {
    std::vector<RunningActivity> out;
    auto add = [&out](const ToolCallEntry& c) {
        if (c.isRunning())
            out.push_back(RunningActivity{c.id, c.title, c.startedAt});
    };
    if (const auto* call = as<ToolCallEntry>())
        add(*call);
    else if (const auto* group = as<entry::ToolGroup>())
        for (const auto& c : group->calls)
            add(c);
    return out;
}

} // namespace mgkit
