/*
 * Checks schedule settings and turns them into stored schedules, which it then changes in place.
 * create and update validate first and work out the next run and the attachment records before
 * they write, so refused settings leave the stored schedule as it was. The other changes go
 * straight to the store's update with a small function that edits the current record. Clean-up of
 * dropped attachments and surplus runs comes after the write, when the stored schedule no longer
 * refers to those attachments.
 */
#include "mgd/schedules/operations.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/uploads.hpp"
#include "mgd/core/events.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/projects/names.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/schedules/due.hpp"
#include "mgd/schedules/prune.hpp"
#include "mgd/text/text.hpp"

namespace mgd::schedules {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

bool blank(std::string_view text) { return projects::trim_space(text).empty(); }

// Whitespace alone is no prompt, but a single image or file is enough without any text.
bool counts(const dom::PromptContent& part) {
    if (const auto* t = std::get_if<dom::prompt::Text>(&part))
        return !blank(t->text);
    return attachments::attachment_id(part) != nullptr;
}

// Whether the stored file lies inside the schedule uploads folder, compared component by
// component after normalising; a path with ".." in it never does.
bool inside_uploads(app::App& app, const std::string& path) {
    // Normalising folds ".." by text alone, without looking at the disk, so behind a symbolic link
    // the folded path could name another place. The refusal therefore has to come first, on the
    // path as stored.
    fs::path p(path);
    for (const auto& part : p)
        if (part == "..")
            return false;
    auto file = p.lexically_normal();
    auto root = app.paths.schedule_uploads().lexically_normal();
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty())
            continue; // a trailing separator
        // Whole names are compared: under the root /s/up, the path /s/upper/x fails at "upper",
        // where a plain prefix test would let it pass. The end is tested first because an end
        // iterator must not be dereferenced.
        if (f == file.end() || *f != *r)
            return false;
    }
    return f != file.end();
}

void validate_time(const std::string& text) {
    if (!sch::parse_time(text))
        throw std::runtime_error(fmt::format("{} is no time of day (HH:MM)", text));
}

// A disabled schedule gets no next run; update stores this empty value too, which clears a time
// left from when it was enabled.
std::optional<std::int64_t> first_run(const sch::ScheduleSettings& settings, std::int64_t now) {
    if (!settings.enabled)
        return std::nullopt;
    return next_run_at(settings.frequency, now);
}

void announce(app::App& app, const sch::Schedule& schedule) {
    app.emit(core::events::make("scheduleChanged", schedule));
}

} // namespace

// The first broken rule ends the check, so the order here decides which message the user sees when
// several are broken.
void validate(app::App& app, const sch::ScheduleSettings& s) {
    if (blank(s.name))
        throw std::runtime_error("a schedule needs a name");
    if (s.keepRuns == 0)
        throw std::runtime_error("a schedule keeps at least one run");
    if (std::none_of(s.prompt.begin(), s.prompt.end(), counts))
        throw std::runtime_error("a schedule needs a prompt");
    for (const auto& part : s.prompt) {
        if (const auto* id = attachments::attachment_id(part)) {
            // delete_attachment later removes the file at this stored path, so a record that
            // points outside the schedule uploads must not become part of a schedule.
            auto a = app.store.require<dom::Attachment>(Table::Attachments, *id);
            if (!inside_uploads(app, a.path))
                throw std::runtime_error(fmt::format("{} was not uploaded for a schedule", a.name));
        } else if (!std::holds_alternative<dom::prompt::Text>(part)) {
            throw std::runtime_error("a schedule's prompt holds only text, images and files");
        }
    }
    attachments::ensure_uploaded(app, s.prompt);
    // Only the account's existence matters here, so its text is fetched without being decoded.
    if (s.accountId && !app.store.get_text(Table::ClaudeAccounts, *s.accountId))
        throw store::NotFound(Table::ClaudeAccounts, *s.accountId);
    auto project = app.store.require<dom::Project>(Table::Projects, s.projectId);
    auto offered = app.registry.definitions();
    if (std::none_of(offered.begin(), offered.end(), [&](const auto& d) { return d.id == s.agentId; }))
        throw std::runtime_error(fmt::format("no agent {}", s.agentId));
    if (std::holds_alternative<sch::NewWorktreeTarget>(s.target)) {
        if (!project.isGit)
            throw std::runtime_error(fmt::format(
                "{} is a plain folder, not a git repository; a new worktree per run needs git",
                projects::message_name(project)));
    } else {
        // Relies on the target having just two kinds; std::get would throw std::bad_variant_access
        // for a third, which needs a branch of its own. The same holds for the frequency below.
        const auto& target = std::get<sch::WorkspaceTarget>(s.target);
        auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, target.workspaceId);
        // Project and workspace are named by separate ids, so both can exist without belonging
        // together.
        if (workspace.projectId != project.id)
            throw std::runtime_error(fmt::format("{} is not a workspace of {}", workspace.title(),
                                                 projects::message_name(project)));
    }
    if (s.check) {
        if (blank(s.check->command))
            throw std::runtime_error("a check needs a command");
        if (s.check->timeoutSecs == 0)
            throw std::runtime_error("a check needs a timeout of at least a second");
    }
    if (const auto* daily = std::get_if<sch::DailyFrequency>(&s.frequency)) {
        validate_time(daily->at);
    } else {
        const auto& every = std::get<sch::EveryFrequency>(s.frequency);
        // With zero minutes next_run would return now itself, breaking its promise of a time
        // strictly after now.
        if (every.minutes == 0)
            throw std::runtime_error("runs need at least a minute between them");
        if (every.window) {
            validate_time(every.window->from);
            validate_time(every.window->to);
            // With both ends equal, periods would take the window as overnight and hold it open
            // for a full day.
            if (every.window->from == every.window->to)
                throw std::runtime_error("a window needs different start and end times");
        }
    }
}

// The settings are taken by value because a coroutine can outlive its caller's arguments; target
// points into this copy and stays valid across the co_await. validate goes first, as it
// establishes that the project is a git repository before git is asked about the ref.
boost::asio::awaitable<void> validate_with_git(app::App& app, sch::ScheduleSettings settings) {
    validate(app, settings);
    const auto* target = std::get_if<sch::NewWorktreeTarget>(&settings.target);
    if (!target || !target->baseRef)
        co_return;
    auto project = app.store.require<dom::Project>(Table::Projects, settings.projectId);
    co_await git::check_base_ref(project.repoPath, *target->baseRef);
}

// Follows the order of the prompt, and a file named twice gives two entries. An unknown id throws,
// so callers run this before they write.
std::vector<dom::Attachment> prompt_attachments(app::App& app, const std::vector<dom::PromptContent>& prompt) {
    std::vector<dom::Attachment> out;
    for (const auto& part : prompt)
        if (const auto* id = attachments::attachment_id(part))
            out.push_back(app.store.require<dom::Attachment>(Table::Attachments, *id));
    return out;
}

sch::Schedule create(app::App& app, const sch::ScheduleSettings& settings) {
    validate(app, settings);
    // Read once, so that createdAt and the first run are reckoned from the same instant.
    auto now = store::now();
    sch::Schedule schedule;
    schedule.id = store::new_id();
    schedule.nextRunAt = first_run(settings, now);
    schedule.attachments = prompt_attachments(app, settings.prompt);
    schedule.settings = settings;
    schedule.createdAt = now;
    save(app, schedule);
    return schedule;
}

void save(app::App& app, const sch::Schedule& schedule) {
    // The write comes before the event and the wake-up, so that whoever reacts to them by reading
    // the store finds the new record.
    app.store.put(Table::Schedules, schedule.id, schedule);
    announce(app, schedule);
    app.schedule_wakeup.ring();
}

std::vector<sch::Schedule> list(app::App& app) {
    std::vector<sch::Schedule> out;
    for (auto& [id, doc] : app.store.all_texts(Table::Schedules))
        out.push_back(mg_proto::json::from_text<sch::Schedule>(doc));
    std::stable_sort(out.begin(), out.end(),
                     [](const sch::Schedule& a, const sch::Schedule& b) { return a.createdAt < b.createdAt; });
    return out;
}

boost::asio::awaitable<sch::Schedule> update(app::App& app, std::string id, sch::ScheduleSettings settings) {
    validate(app, settings);
    // Read once outside the edit so that an unknown or archived schedule fails before anything
    // else is read; the edit checks again under the lock.
    ensure_active(app.store.require<sch::Schedule>(Table::Schedules, id));
    auto fresh = prompt_attachments(app, settings.prompt);
    auto next = first_run(settings, store::now());
    std::vector<std::string> removed;
    auto schedule = app.store.update<sch::Schedule>(Table::Schedules, id, [&](sch::Schedule& s) {
        ensure_active(s);
        // Starts the list afresh, so that it stays right even if the store should call this
        // function more than once.
        removed.clear();
        // Compares by id with the attachments still stored, so it must run before they are
        // overwritten below: with a and b stored and b and c in the new prompt, only a is removed.
        for (const auto& a : s.attachments)
            if (std::none_of(fresh.begin(), fresh.end(), [&](const dom::Attachment& n) { return n.id == a.id; }))
                removed.push_back(a.id);
        s.nextRunAt = next;
        // Without a check, its last result and the unseen failure mark would refer to something
        // the schedule no longer has.
        if (!settings.check) {
            s.lastCheck.reset();
            s.checkFailureUnseen = false;
        }
        s.settings = settings;
        s.attachments = fresh;
    });
    announce(app, schedule);
    app.schedule_wakeup.ring();
    // Deleted only after the update has succeeded; the other way round, a failed update would
    // leave a schedule whose files are gone.
    for (const auto& a : removed)
        delete_attachment(app, a);
    co_await prune_runs(app, schedule);
    co_return schedule;
}

sch::Schedule archive(app::App& app, std::string_view id, const std::optional<std::string>& by_chat) {
    auto schedule = app.store.require<sch::Schedule>(Table::Schedules, id);
    if (schedule.archivedAt)
        throw std::runtime_error(fmt::format("{} is already archived", schedule.settings.name));
    std::optional<std::string> by_run;
    if (by_chat) {
        auto chat = app.store.get<dom::AgentSession>(Table::Sessions, *by_chat);
        // Recorded only when the chat is one of this schedule's own runs; an unknown chat or one
        // from elsewhere still archives, but leaves archivedByRun empty.
        if (chat && chat->scheduleId == schedule.id)
            by_run = chat->id;
    }
    auto now = store::now();
    auto stored = app.store.update<sch::Schedule>(Table::Schedules, id, [&](sch::Schedule& s) {
        s.settings.enabled = false;
        s.nextRunAt.reset();
        s.archivedAt = now;
        s.archivedByRun = by_run;
    });
    announce(app, stored);
    return stored;
}

sch::Schedule check_seen(app::App& app, std::string_view id) {
    auto stored = app.store.update<sch::Schedule>(Table::Schedules, id,
                                                  [](sch::Schedule& s) { s.checkFailureUnseen = false; });
    announce(app, stored);
    return stored;
}

std::string slug(std::string_view text) {
    // Only ASCII letters and digits survive, so the lower-case mapping matters only for them and
    // for the two characters whose lower case is ASCII: KELVIN SIGN gives "k", and a capital I
    // with dot gives "i" followed by a combining dot, which separates.
    std::string out, run;
    // Ends the current word. Several separators in a row find an empty run and add nothing, so no
    // dash is doubled or stands at either end: "Fix: Ünit 2" gives "fix-nit-2".
    auto flush = [&] {
        if (run.empty())
            return;
        if (!out.empty())
            out += '-';
        out += run;
        run.clear();
    };
    for (char32_t c : text::decode_lossy(text)) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            run += static_cast<char>(c);
        } else if (c >= U'A' && c <= U'Z') {
            run += static_cast<char>(c - U'A' + U'a');
        } else if (c == U'\u212A') {
            run += 'k';
        } else if (c == U'\u0130') {
            run += 'i';
            flush();
        } else {
            flush();
        }
    }
    flush();
    return out.empty() ? "run" : out;
}

void append_text(std::vector<dom::PromptContent>& prompt, const std::string& text) {
    // Searches from the back, so parts after the last text keep their place: text A and an image,
    // given B, become A and B in one text, followed by the image.
    for (auto it = prompt.rbegin(); it != prompt.rend(); ++it)
        if (auto* t = std::get_if<dom::prompt::Text>(&*it)) {
            t->text += "\n\n";
            t->text += text;
            return;
        }
    prompt.push_back(dom::prompt::Text{text});
}

// Neither validates nor calls ensure_active, so it also changes archived schedules; a caller that
// must not do so has to check inside change, where it sees the current record.
sch::Schedule edit(app::App& app, std::string_view id, const Change& change) {
    auto stored = app.store.update<sch::Schedule>(Table::Schedules, id, change);
    announce(app, stored);
    return stored;
}

void ensure_active(const sch::Schedule& schedule) {
    if (schedule.archivedAt)
        throw std::runtime_error(fmt::format("{} is archived; archived schedules no longer run or change",
                                             schedule.settings.name));
}

void delete_attachment(app::App& app, std::string_view attachment_id) {
    auto a = app.store.require<dom::Attachment>(Table::Attachments, attachment_id);
    std::error_code ec;
    // The file goes before the record: if removing it fails, the record stays and still names the
    // file, so the deletion can be tried again.
    fs::remove(a.path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::system_error(ec, a.path);
    app.store.remove(Table::Attachments, attachment_id);
}

} // namespace mgd::schedules
