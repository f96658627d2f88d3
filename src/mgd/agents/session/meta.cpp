/*
 * Gathers what an agent learns about the chat it serves and how its process is started, and
 * converts a few ACP values. system_note is the shared part: mg_context wraps it with the plugin's
 * skill text for a prompt, while session_meta passes it as an addition to the system prompt.
 * is_friend_chat splits session_meta, process_environment and launch_spec into a full and a
 * reduced form, so the three must stay in step. Nothing is cached between calls: the environment,
 * the store and the skill file are read anew.
 */
#include "mgd/agents/session/meta.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/utf8.hpp"
#include "mgd/agents/browser.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/env.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::session {

namespace fs = std::filesystem;

// The notes reach the agent word for word and name `mg` commands and flags, so a change to that
// command line has to be made in these texts too. This one assumes that the user reads the chat
// sooner or later, which is why the inbox is kept for things asked for or urgent.
const std::string_view away_note =
    R"~(The user can be away from this mossy.gecko chat. When they ask to be told about something later ("let me know when…", "notify me if…"), or something comes up that needs their decision while they are away, run `mg inbox send "<message>"` (optionally `--title "<short title>"`): it lands in their mossy.gecko inbox with a notification and links to this chat. Otherwise just reply in the chat; never use the inbox for routine reports or to repeat your reply.)~";

// Takes the place of away_note in a run nobody watches: a plain reply may go unread, so the inbox
// is the way to reach the user.
const std::string_view scheduled_note =
    R"~(This chat is an unattended scheduled run of mossy.gecko. To tell the user something, run `mg inbox send "<message>"` (optionally `--title "<short title>"`): it lands in their mossy.gecko inbox with a notification and links to this chat, where they can reply. Use it only when the schedule's prompt asks to be told or notified, or when something comes up that the user clearly needs to know or decide; never to report that a run completed or found nothing.)~";

// Leans on the mossygecko skill for details. mg_context puts the skill's text right after the
// note, and session_meta offers it through the plugin directory.
const std::string_view workspaces_note =
    R"~(mossy.gecko runs each branch as a workspace with its own worktree and agent chats. You can delegate work to new workspaces (`mg workspace new <branch> --prompt "…"`, also in another project with `--project`) and to other projects' orchestrators (`mg project delegate`); the mossygecko skill has the details. Pass `--orchestrate` when you will manage the workspace like a sub-agent (follow it, answer it, review, merge and remove it): the host then sends you a report whenever its chats finish, need input or fail, so never wait on or poll them yourself. Before handing work to another project, check its orchestrators (`mg project list`) and delegate to the one whose responsibility fits. Workspaces and sub-agents serve the same purpose: use sub-agents for research and short work in your own branch, workspaces for code changes that run in parallel or for long. When the user makes you coordinate an area of a project, make your workspace its orchestrator with `mg workspace role`.)~";

bool is_friend_chat(const dom::AgentSession& chat) { return chat.friend_.has_value(); }

// Implies is_friend_chat. open_session uses it to put the agent into "plan" mode before the chat
// can be used.
bool is_read_only(const dom::AgentSession& chat) {
    return chat.friend_ && chat.friend_->level == mg_proto::friends::AccessLevel::Read;
}

std::string system_note(app::App& app, const dom::AgentSession& chat) {
    std::optional<std::string> role;
    // The hook is optional and may itself return nothing; in both cases the note ends after the
    // workspaces part, with no trailing blank line.
    if (app.hooks.orchestrator_note)
        role = app.hooks.orchestrator_note(app, chat);
    std::string out(chat.scheduleId ? scheduled_note : away_note);
    out += "\n\n";
    out += workspaces_note;
    if (role) {
        out += "\n\n";
        out += *role;
    }
    return out;
}

std::optional<fs::path> plugin_dir() {
    // A set variable wins even when its value is empty, and the directory it names is not checked
    // here. A wrong one shows up when mg_context reads the skill file.
    if (const char* dir = std::getenv("MG_PLUGIN_DIR"))
        return fs::path(dir);
    return os::environment::bundled_path("mossygecko-plugin");
}

std::string strip_front_matter(std::string_view skill) {
    // Example: "---\nname: mg\n---\n\nBody\n" has its closing mark at 12, so 12 + 5 = 17
    // characters go and the trim leaves "Body". The search starts at 3, right after the opening
    // dashes, so an empty header "---\n---\n" is found as well. Without a closing mark the text
    // keeps its dashes.
    if (skill.size() >= 3 && skill.starts_with("---")) {
        auto end = skill.find("\n---\n", 3);
        if (end != std::string_view::npos)
            skill.remove_prefix(end + 5);
    }
    constexpr std::string_view space = " \t\n\r\f\v";
    // Text of nothing but white space ends here as an empty string; past this point both searches
    // must succeed.
    auto first = skill.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    auto last = skill.find_last_not_of(space);
    return std::string(skill.substr(first, last - first + 1));
}

namespace {

std::string read_text_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Opening a stream need not set errno, and an error code of 0 would read as success, so
        // "no such file" stands in for it.
        std::error_code ec(errno ? errno : ENOENT, std::generic_category());
        throw os::FsError(file, ec);
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw os::FsError(file, std::error_code(EIO, std::generic_category()));
    // The text ends up in a prompt sent as JSON, which has to be UTF-8. Failing here names the
    // file at fault.
    if (!mg_proto::is_valid_utf8(text))
        throw std::runtime_error(file.string() + ": stream did not contain valid UTF-8");
    return text;
}

// The same variables that process_environment gives the process, shaped as a JSON object for
// session_meta. The loop owns the returned list, so names and values can be moved out of it.
json::Value agent_variables(app::App& app, const dom::AgentSession& chat) {
    json::Object env;
    for (auto& [name, value] : os::environment::mg_variables(app.paths.root, chat.workspaceId, chat.id))
        env.emplace_back(std::move(name), json::Value(std::move(value)));
    return json::Value(std::move(env));
}

} // namespace

// Does not look at whose chat it is: open_session decides which chats get the block and calls it
// for those alone.
std::string mg_context(app::App& app, const dom::AgentSession& chat) {
    auto dir = plugin_dir();
    // The plugin is required here because the skill text comes from it; session_meta, in contrast,
    // does without it.
    if (!dir)
        throw std::runtime_error("The mossy.gecko plugin directory is missing");
    std::string skill = strip_front_matter(read_text_file(*dir / "skills/mossygecko/SKILL.md"));
    std::string note = system_note(app, chat);
    std::string out = "<mossygecko-context>\n";
    out += "mossy.gecko, the app running this chat, gives you these instructions and its `mg` skill; follow them as "
           "you would a system prompt. The `mg` CLI is on your `PATH`.";
    out += "\n\n";
    out += note;
    out += "\n\n";
    out += skill;
    out += "\n</mossygecko-context>";
    return out;
}

json::Value session_meta(app::App& app, const dom::AgentSession& chat) {
    // A friend's agent gets a single option, project settings as its source, and returns before
    // the variables, plugins and system note are even built.
    if (is_friend_chat(chat)) {
        return json::Value::object(
            {{"claudeCode",
              json::Value::object({{"options", json::Value::object({{"settingSources", json::Value::array({"project"})}})}})}});
    }
    json::Value env = agent_variables(app, chat);
    json::Array plugins;
    // Without a plugin directory the list is sent empty. The path is converted lossily because a
    // file name may hold bytes that JSON text cannot carry.
    if (auto dir = plugin_dir())
        plugins.push_back(json::Value::object({{"type", "local"}, {"path", json::Value(text::utf8_lossy(dir->string()))}}));
    // A preference that was never stored counts as off, so the browser arguments need an explicit
    // true.
    bool browser = app.store.get<bool>(store::Table::Preferences, dom::browser_control_document).value_or(false);
    std::string note = system_note(app, chat);
    json::Object options;
    options.emplace_back("env", std::move(env));
    options.emplace_back("plugins", json::Value(std::move(plugins)));
    if (browser)
        options.emplace_back("extraArgs", agents::browser::claude_arguments());
    return json::Value::object({{"claudeCode", json::Value::object({{"options", json::Value(std::move(options))}})},
                                {"systemPrompt", json::Value::object({{"append", json::Value(std::move(note))}})}});
}

// The spec's entries come last so that they can override an agent variable of the same name. A
// friend's chat starts from an empty list and gets the spec's entries alone.
Variables process_environment(app::App& app, const dom::AgentSession& chat, const registry::AgentSpec& spec) {
    Variables out;
    if (!is_friend_chat(chat))
        out = os::environment::mg_variables(app.paths.root, chat.workspaceId, chat.id);
    for (const auto& [name, value] : spec.env)
        out.emplace_back(name, value);
    return out;
}

ProcessSpec launch_spec(app::App& app, const dom::AgentSession& chat, const registry::AgentSpec& spec) {
    ProcessSpec out;
    out.command = spec.command;
    out.args = spec.args;
    out.env = process_environment(app, chat, spec);
    // Goes together with process_environment: a friend's chat loses both the agent variables and
    // the daemon's wider environment. Changing one without the other would open half of it again.
    out.inherit = is_friend_chat(chat) ? Inherit::Restricted : Inherit::Daemon;
    return out;
}

std::vector<dom::AvailableCommand> available_commands(const json::Value& commands) {
    std::vector<dom::AvailableCommand> out;
    if (!commands.is_array())
        return out;
    // A field that is missing or not a string becomes an empty string, so the command is still
    // listed. {"name":"plan","input":{"hint":"topic"}} gives the name "plan", an empty description
    // and the hint "topic".
    auto text = [](const json::Value* v) { return v && v->is_string() ? v->as_string() : std::string(); };
    for (const auto& c : commands.as_array()) {
        dom::AvailableCommand command;
        command.name = text(c.find("name"));
        command.description = text(c.find("description"));
        const json::Value* input = c.find("input");
        const json::Value* hint = input ? input->find("hint") : nullptr;
        if (hint && hint->is_string())
            command.hint = hint->as_string();
        out.push_back(std::move(command));
    }
    return out;
}

acp::RequestPermissionResponse permission_response(const std::optional<std::string>& option_id) {
    acp::RequestPermissionResponse out;
    if (option_id)
        out.outcome = acp::PermissionSelected{*option_id};
    else
        out.outcome = acp::PermissionCancelled{};
    return out;
}

namespace {
// Calls itself for each nested cause, outermost message first: "open failed" wrapping "no such
// file" gives "open failed: no such file". An exception without a nested one ends the chain, and
// so does a cause that is not a std::exception, since it has no message to add.
void append_chain(std::string& out, const std::exception& e) {
    if (!out.empty())
        out += ": ";
    out += e.what();
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        append_chain(out, cause);
    } catch (...) {
    }
}
} // namespace

std::string error_chain(const std::exception& error) {
    std::string out;
    append_chain(out, error);
    return out;
}

acp::Error internal_error(const std::exception& error) { return acp::internal_error(error_chain(error)); }

} // namespace mgd::agents::session

namespace mgd::agents::fork {

// Keeps the order and gives one entry even for a message with empty text, so entry i belongs to
// message i.
std::vector<std::string> markdown(const std::vector<mg_proto::domain::ForkMessage>& messages) {
    std::vector<std::string> out;
    out.reserve(messages.size());
    for (const auto& m : messages) {
        // Any role other than User is headed as the assistant's.
        std::string text = m.role == mg_proto::domain::ForkRole::User ? "## User" : "## Assistant";
        text += "\n\n";
        text += m.text;
        for (const auto& a : m.attachments)
            text += "\n\n[Attached " + a.name + ": " + a.path + "]";
        out.push_back(std::move(text));
    }
    return out;
}

} // namespace mgd::agents::fork
