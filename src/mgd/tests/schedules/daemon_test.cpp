// Schedules on the real daemon with the scripted agent and real git: validation, runs on request
// in place and in new worktrees (their branches, prompts and checks), pruning, archive and
// delete, and the inbox.
#include "../chats/fixture.hpp"
#include "../workspaces/repo.hpp"
#include "../workspaces/slow_program.hpp"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "mgd/os/tz.hpp"

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/inbox/message.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgd::chats_testing {
namespace {

namespace sch = mg_proto::schedule;
using namespace mgd::workspaces_testing;

// Takes schedules through their life by client requests and checks the replies, the announced
// events and the daemon's stored records. The fixture makes a repository, adds it as a project and
// sets up the scripted agent; a test then creates a schedule from settings(), starts it with
// run_now() and reads it back with stored(). Effects that can come after a reply are polled for.
// Tests of long checks wait for a note file that the command writes, so that they disconnect,
// delete or stop only once it really runs.
[[maybe_unused]] auto* identity = ::testing::AddGlobalTestEnvironment(new GitIdentity);

// One short turn that ends by itself, so that a run's chat soon becomes idle.
constexpr const char* quick = R"({"turns": [[{"text": "done"}, {"stop": "end_turn"}]]})";

class Schedules : public Chats {
protected:
    // The repository must exist before it can be added as a project, and the agent must be set up
    // before a test starts a run.
    Schedules() {
        repo = make_repo(src.path(), "app");
        project = add_project(client, repo);
        agent(quick);
    }
    // The base class is destroyed after this body, so the host and its log can still be read here.
    ~Schedules() override {
        if (HasFailure())
            std::cerr << "daemon log:\n" << host.process().err();
    }

    // Valid as it stands, so a test changes just what it is about. The blanks, "#" and "!" in the
    // name exercise the making of branch names, and five kept runs leave room for tests that are
    // not about pruning.
    sch::ScheduleSettings settings(std::string name = "Nightly Build #7!") {
        sch::ScheduleSettings s;
        s.name = std::move(name);
        s.projectId = project.id;
        s.agentId = "scripted";
        s.prompt = {dom::prompt::Text{"look at the repo"}};
        s.target = sch::NewWorktreeTarget{};
        s.frequency = sch::DailyFrequency{"03:00", {}};
        s.keepRuns = 5;
        s.enabled = true;
        return s;
    }
    // Hides the create of the base class, which makes chats; tests that want a plain chat write
    // Chats::create.
    sch::Schedule create(const sch::ScheduleSettings& s) {
        return json::from_value<sch::Schedule>(client.call(Request::make<K::ScheduleCreate>(req::ScheduleCreate{s})));
    }
    // Gives the new run's chat, or null when the check decided to skip. With skip set, the check
    // is left out and the run starts.
    json::Value run_now(const std::string& id, bool skip = false) {
        return client.call(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{id, skip}));
    }
    // Reads the record from the host's store rather than by a request, so it shows what was saved
    // and not just what was answered.
    sch::Schedule stored(const std::string& id) {
        return host_store(host).require<sch::Schedule>(store::Table::Schedules, id);
    }
    // Dereferences workspaceId unchecked, so the chat must belong to a workspace.
    dom::Workspace workspace_of(const dom::AgentSession& chat) {
        return host_store(host).require<dom::Workspace>(store::Table::Workspaces, *chat.workspaceId);
    }
    // Waits until every listed chat's turn has ended.
    void settled(const std::vector<std::string>& chats) {
        // A failed ASSERT leaves this helper only; the calling test goes on and is reported as
        // failed.
        ASSERT_TRUE(testing::eventually([&] {
            auto db = host_store(host);
            for (const auto& id : chats) {
                auto c = db.get<dom::AgentSession>(store::Table::Sessions, id);
                // A chat that is not in the store counts as unsettled, so waiting for one already
                // removed runs into the time limit.
                if (!c || c->activity != dom::AgentActivity::Idle)
                    return false;
            }
            return true;
        }, std::chrono::seconds(60)));
    }
    // The raw JSON lines of the session/prompt requests that the agent received, in the order in
    // which it got them.
    std::vector<std::string> prompts_seen() {
        std::vector<std::string> out;
        for (const auto& line : agents["scripted"]->received("session/prompt"))
            out.push_back(line);
        return out;
    }

    // Holds the repository; the worktrees of runs are made next to it, in app.worktrees.
    testing::TempDir src;
    fs::path repo;
    dom::Project project;
};

// Each row breaks valid settings. The first breaks three rules at once to show that the name is
// checked first, and the zero-minutes row also has unusable window texts, so the interval is
// checked before the window.
TEST_F(Schedules, ValidationNamesTheFirstBrokenRule) {
    struct Case {
        const char* what;
        std::function<void(sch::ScheduleSettings&)> change;
        std::string error;
    } cases[] = {
        {"blank name beats everything", [](auto& s) { s.name = "   "; s.keepRuns = 0; s.prompt.clear(); },
         "a schedule needs a name"},
        {"no runs kept", [](auto& s) { s.keepRuns = 0; }, "a schedule keeps at least one run"},
        {"blank prompt", [](auto& s) { s.prompt = {dom::prompt::Text{"\n"}}; }, "a schedule needs a prompt"},
        {"fork part", [](auto& s) { s.prompt.push_back(dom::prompt::Fork{}); },
         "a schedule's prompt holds only text, images and files"},
        {"unknown agent", [](auto& s) { s.agentId = "nobody"; }, "no agent nobody"},
        {"24:00", [](auto& s) { s.frequency = sch::DailyFrequency{"24:00", {}}; }, "24:00 is no time of day (HH:MM)"},
        {"zero minutes", [](auto& s) { s.frequency = sch::EveryFrequency{0, sch::ScheduleWindow{"x", "y", {}}}; },
         "runs need at least a minute between them"},
        {"same window texts", [](auto& s) { s.frequency = sch::EveryFrequency{5, sch::ScheduleWindow{"08:00", "08:00", {}}}; },
         "a window needs different start and end times"},
        {"blank check", [](auto& s) { s.check = sch::ScheduleCheck{" ", 5}; }, "a check needs a command"},
        {"zero timeout", [](auto& s) { s.check = sch::ScheduleCheck{"true", 0}; },
         "a check needs a timeout of at least a second"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that no change carries over to the next.
        auto s = settings();
        c.change(s);
        EXPECT_EQ(client.failure(Request::make<K::ScheduleCreate>(req::ScheduleCreate{s})), c.error) << c.what;
    }
    // A base ref must name a commit; one that git would read as an option never reaches it as one.
    for (const char* ref : {"--output=/tmp/x", "no-such-branch"}) {
        // The first ref looks like a git option, the second like a branch; both must be refused
        // with the same message.
        auto s = settings();
        s.target = sch::NewWorktreeTarget{ref};
        EXPECT_EQ(client.failure(Request::make<K::ScheduleCreate>(req::ScheduleCreate{s})),
                  std::string("'") + ref + "' is not a valid base ref");
    }
    auto based = settings();
    based.target = sch::NewWorktreeTarget{"main"};
    EXPECT_EQ(create(based).settings.target, based.target);
    auto passes = settings();
    // The window's times are compared as text: "08:00" twice is refused above, while "8:00" and
    // "08:00" count as different.
    passes.frequency = sch::EveryFrequency{5, sch::ScheduleWindow{"8:00", "08:00", {}}};
    passes.enabled = false;
    auto made = create(passes);
    // A disabled schedule can be created, but it has no due time.
    EXPECT_FALSE(made.nextRunAt);
}

TEST_F(Schedules, RunInANewWorktree) {
    auto schedule = create(settings());
    ASSERT_TRUE(schedule.nextRunAt);
    // The first due time lies ahead, so creating a schedule does not make it due at once.
    EXPECT_GT(*schedule.nextRunAt, schedule.createdAt);

    auto chat = json::from_value<dom::AgentSession>(run_now(schedule.id));
    EXPECT_EQ(chat.scheduleId, schedule.id);
    // The chat carries the name exactly as typed; only the branch name is reduced to plain
    // characters.
    EXPECT_EQ(chat.title, "Nightly Build #7!");
    auto ws = workspace_of(chat);
    EXPECT_EQ(ws.scheduleId, schedule.id);
    EXPECT_EQ(ws.status, dom::WorkspaceStatus::Review);
    ASSERT_TRUE(ws.branch);
    // Lower case, with runs of other characters turned into one dash and none left at the end:
    // "Nightly Build #7!" becomes nightly-build-7, followed by eight digits for the day and four
    // for hour and minute.
    EXPECT_TRUE(std::regex_match(*ws.branch, std::regex(R"(schedule/nightly-build-7-\d{8}-\d{4})"))) << *ws.branch;
    // Cuts the nine characters of "schedule/", so that branch schedule/x gets the folder
    // schedule-x, a single level under app.worktrees.
    EXPECT_EQ(fs::path(ws.worktreePath), repo.parent_path() / "app.worktrees" / ("schedule-" + ws.branch->substr(9)));
    // A file of the repository shows that the worktree was filled, not merely created.
    EXPECT_TRUE(fs::exists(fs::path(ws.worktreePath) / "README.md"));

    auto after = stored(schedule.id);
    EXPECT_EQ(after.lastRunSessionId, chat.id);
    EXPECT_TRUE(after.lastRunAt);
    EXPECT_FALSE(after.lastError);
    // The reply to the run may come before the agent has received its prompt.
    ASSERT_TRUE(testing::eventually([&] { return !prompts_seen().empty(); }));
    EXPECT_NE(prompts_seen().front().find("look at the repo"), std::string::npos);

}

TEST_F(Schedules, TakenBranchesCountUp) {
    auto schedule = create(settings("Dependency Updates!"));
    // Every stem the next few minutes could give is taken, and so is its "-2" worktree folder.
    auto now = std::chrono::system_clock::now();
    // The branch name holds the minute in which the run starts, and that may be later than now.
    // Taking this minute and the two after it keeps the test valid when the clock moves on.
    std::vector<std::string> stems;
    for (int m = 0; m < 3; ++m) {
        // Local time, because the names are made from the local clock.
        auto t = date::make_zoned(date::current_zone(), date::floor<std::chrono::minutes>(now) + std::chrono::minutes(m));
        auto stem = "schedule/dependency-updates-" + date::format("%Y%m%d-%H%M", t.get_local_time());
        git(repo, {"branch", stem});
        // Only the folder of "-2" is taken, not its branch. A name is usable only when both are
        // free, so the run has to go on to "-3".
        fs::create_directories(repo.parent_path() / "app.worktrees" / ("schedule-" + stem.substr(9) + "-2"));
        stems.push_back(stem);
    }
    auto chat = json::from_value<dom::AgentSession>(run_now(schedule.id));
    auto branch = *workspace_of(chat).branch;
    // Which of the three minutes was used is not known, so any stem with "-3" will do.
    EXPECT_TRUE(std::any_of(stems.begin(), stems.end(), [&](const auto& s) { return branch == s + "-3"; })) << branch;
}

TEST_F(Schedules, AnUpdateReplacesSettingsAndFilesAndClearsADroppedCheck) {
    auto upload = [&](const std::string& name) {
        return json::from_value<dom::Attachment>(client.call(Request::make<K::AttachmentCreate>(
            req::AttachmentCreate{std::nullopt, name, "image/png", 0, std::nullopt})));
    };
    auto old_image = upload("old.png");
    auto new_image = upload("new.png");
    auto s = settings();
    s.prompt.push_back(dom::prompt::Image{old_image.id});
    // Fails with code 2, to leave a last check and an unseen failure behind that the update then
    // has to clear.
    s.check = sch::ScheduleCheck{"echo no >&2; exit 2", 10};
    auto schedule = create(s);
    ASSERT_EQ(schedule.attachments.size(), 1u);
    // The message does not matter here; the call is made for the state it leaves.
    client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{schedule.id, false}));
    ASSERT_TRUE(stored(schedule.id).checkFailureUnseen);

    // Starts from fresh settings, so the check is gone, and the new image takes the place of the
    // old one.
    auto changed = settings();
    changed.prompt.push_back(dom::prompt::Image{new_image.id});
    changed.enabled = false;
    auto updated = json::from_value<sch::Schedule>(
        client.call(Request::make<K::ScheduleUpdate>(req::ScheduleUpdate{schedule.id, changed})));
    EXPECT_EQ(updated.settings, changed);
    // Disabling by an update takes the due time away.
    EXPECT_FALSE(updated.nextRunAt);
    EXPECT_FALSE(updated.lastCheck);
    EXPECT_FALSE(updated.checkFailureUnseen);
    ASSERT_EQ(updated.attachments.size(), 1u);
    EXPECT_EQ(updated.attachments[0].id, new_image.id);
    // The reply and the stored record must agree in full, not just in the fields checked above.
    EXPECT_EQ(stored(schedule.id), updated);
    // The image the prompt no longer holds is gone, file and record; the new one stays.
    auto db = host_store(host);
    EXPECT_FALSE(db.get_text(store::Table::Attachments, old_image.id));
    EXPECT_FALSE(fs::exists(old_image.path));
    EXPECT_TRUE(db.get_text(store::Table::Attachments, new_image.id));
    EXPECT_TRUE(fs::exists(new_image.path));

    EXPECT_EQ(client.failure(Request::make<K::ScheduleUpdate>(req::ScheduleUpdate{"nope", changed})),
              "no schedules with id nope");
    client.call(Request::make<K::ScheduleArchive>(req::ScheduleArchive{schedule.id, std::nullopt}));
    // Kept for comparison: the refused update below must leave the record as it was.
    auto archived = stored(schedule.id);
    EXPECT_EQ(client.failure(Request::make<K::ScheduleUpdate>(req::ScheduleUpdate{schedule.id, settings()})),
              "Nightly Build #7! is archived; archived schedules no longer run or change");
    EXPECT_EQ(stored(schedule.id), archived);
}

// A run that cannot start leaves no branch, worktree or workspace behind, and says why.
TEST_F(Schedules, ARunThatCannotStartLeavesNothingBehind) {
    // Looks for the three things a run makes: a branch under schedule/, a worktree folder and a
    // workspace record. Used after both kinds of failure.
    auto no_runs = [&](const sch::Schedule& schedule) {
        EXPECT_EQ(trimmed(git(repo, {"branch", "--list", "schedule/*"})), "");
        // The worktree's files go on the blocking pool after it was renamed aside.
        const auto worktrees = repo.parent_path() / "app.worktrees";
        // Either is fine, since app.worktrees itself may stay behind empty.
        EXPECT_TRUE(testing::eventually([&] { return !fs::exists(worktrees) || fs::is_empty(worktrees); }));
        for (const auto& w : host_store(host).all<dom::Workspace>(store::Table::Workspaces))
            EXPECT_NE(w.scheduleId, schedule.id) << w.id;
    };

    // A file of the prompt that went away after saving: the run fails once its worktree is made.
    auto upload = json::from_value<dom::Attachment>(client.call(Request::make<K::AttachmentCreate>(
        req::AttachmentCreate{std::nullopt, "notes.txt", "text/plain", 0, std::nullopt})));
    auto s = settings();
    s.prompt.push_back(dom::prompt::File{upload.id});
    auto with_file = create(s);
    // Removed only after create(), so the schedule is saved with a file that exists and the loss
    // shows up during the run.
    fs::remove(upload.path);
    auto message = client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{with_file.id, false}));
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    // The schedule keeps the same text that the caller was given, so the reason can still be read
    // later.
    EXPECT_EQ(stored(with_file.id).lastError, message);
    no_runs(with_file);

    // A disabled agent stops the run before anything is made.
    auto plain = create(settings("Plain"));
    const auto& scripted = *agents["scripted"];
    // Sends the provider again with the same program and arguments but switched off; its display
    // name is what the refusal quotes.
    client.call(Request::make<K::ProviderSet>(
        req::ProviderSet{dom::ProviderConfig{"scripted", "Scripted scripted", false, node(), scripted.args(), {}}}));
    EXPECT_EQ(client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{plain.id, false})),
              "Scripted scripted is disabled. Enable it in Providers settings.");
    EXPECT_EQ(stored(plain.id).lastError, "Scripted scripted is disabled. Enable it in Providers settings.");
    no_runs(plain);
}

// A run in an existing workspace makes no worktree, and the output of a check that lets it run is
// added to its prompt.
TEST_F(Schedules, RunInPlaceWithCheckOutput) {
    // The workspace of the main checkout is not there the moment the project is added, so wait for
    // it before using its id.
    ASSERT_TRUE(testing::eventually([&] {
        auto all = list_workspaces(client);
        return std::any_of(all.begin(), all.end(), [](const dom::Workspace& w) { return w.isMain; });
    }));
    auto all = list_workspaces(client);
    auto main = *std::find_if(all.begin(), all.end(), [](const dom::Workspace& w) { return w.isMain; });
    auto s = settings();
    s.target = sch::WorkspaceTarget{main.id};
    // Prints the workspace id, which shows that the check got the variable and makes its output
    // non-blank, so the run goes ahead.
    s.check = sch::ScheduleCheck{"echo \"new: $MG_WORKSPACE_ID\"", 10};
    auto schedule = create(s);
    auto chat = json::from_value<dom::AgentSession>(run_now(schedule.id));
    EXPECT_EQ(chat.workspaceId, main.id);
    ASSERT_TRUE(testing::eventually([&] { return !prompts_seen().empty(); }));
    auto sent = json::parse(prompts_seen().front());
    // The host's own context block comes first; the schedule's prompt follows it.
    auto text = sent.find("params")->find("prompt")->as_array().back().find("text")->as_string();
    // The output is fenced and follows the prompt after an empty line, with its own final newline
    // dropped.
    EXPECT_EQ(text, "look at the repo\n\nCheck output:\n```\nnew: " + main.id + "\n```");
    auto after = stored(schedule.id);
    ASSERT_TRUE(after.lastCheck);
    EXPECT_TRUE(std::holds_alternative<sch::CheckRan>(after.lastCheck->outcome));
    // The main checkout is a target, not a run workspace: it keeps no schedule link.
    EXPECT_FALSE(workspace_of(chat).scheduleId);
}

TEST_F(Schedules, ChecksThatSkipOrFail) {
    auto s = settings();
    // Exits with 0 but prints only blanks, which means that there is nothing to do.
    s.check = sch::ScheduleCheck{"printf '  \\n'", 10};
    auto skipped = create(s);
    // A skip is a successful answer without a chat, not an error.
    EXPECT_TRUE(run_now(skipped.id).is_null());
    auto after = stored(skipped.id);
    EXPECT_TRUE(std::holds_alternative<sch::CheckSkipped>(after.lastCheck->outcome));
    // A skip is recorded as the last check but is no failure to be looked at, and no run is noted.
    EXPECT_FALSE(after.checkFailureUnseen);
    EXPECT_FALSE(after.lastRunSessionId);

    // The same settings with another check make a second schedule, so the skipped one cannot
    // influence what follows.
    s.check = sch::ScheduleCheck{"echo broken >&2; exit 3", 10};
    auto failing = create(s);
    EXPECT_EQ(client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{failing.id, false})),
              "the check exited with 3: broken");
    after = stored(failing.id);
    auto* failed = std::get_if<sch::CheckFailed>(&after.lastCheck->outcome);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exitCode, 3);
    EXPECT_EQ(failed->stderr_, "broken");
    EXPECT_TRUE(after.checkFailureUnseen);
    // Acknowledging clears the mark alone; the comparison further down shows that the failed check
    // itself is still recorded.
    auto seen = json::from_value<sch::Schedule>(
        client.call(Request::make<K::ScheduleCheckSeen>(req::ScheduleRef{failing.id})));
    EXPECT_FALSE(seen.checkFailureUnseen);

    // Skipping the check starts the run and leaves the last check as it was.
    auto chat = json::from_value<dom::AgentSession>(run_now(failing.id, true));
    EXPECT_EQ(stored(failing.id).lastCheck, after.lastCheck);
    EXPECT_EQ(chat.scheduleId, failing.id);

    // A trial gives the failing check's report as its answer, where a real run answers with an
    // error.
    auto report = json::from_value<sch::ScheduleCheckReport>(client.call(
        Request::make<K::ScheduleCheckTest>(req::ScheduleCheckTest{failing.id, s})));
    EXPECT_EQ(report.exitCode, 3);
}

TEST_F(Schedules, PruningKeepsNewestAndBusyRuns) {
    auto s = settings();
    // With one run kept, both earlier runs are over the limit by the third, so what keeps one of
    // them must be a reason of its own.
    s.keepRuns = 1;
    auto schedule = create(s);
    std::vector<dom::AgentSession> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(json::from_value<dom::AgentSession>(run_now(schedule.id)));
        // Each run is finished before the next starts; a busy one would be kept for being busy and
        // hide what is tested.
        settled({runs.back().id});
        // Sent before the second run, because later runs are what push this one over the limit.
        if (i == 0) {
            // An unread inbox message keeps the first run.
            client.call(Request::make<K::InboxSend>(req::InboxSend{runs[0].id, std::nullopt, "found something"}));
        }
    }
    auto db = host_store(host);
    EXPECT_TRUE(db.get_text(store::Table::Sessions, runs[0].id));  // unread message
    EXPECT_FALSE(db.get_text(store::Table::Sessions, runs[1].id)); // pruned with its worktree
    // Pruning takes the workspace record along with the chat.
    EXPECT_FALSE(db.get_text(store::Table::Workspaces, *runs[1].workspaceId));
    EXPECT_TRUE(db.get_text(store::Table::Sessions, runs[2].id));  // newest
}

// Marking runs read touches the runs it names and nothing else: no id names every schedule's runs,
// never a free chat or a workspace's own chat; each chat marked is announced as a single mark is.
TEST_F(Schedules, MarkingRunsReadMarksOnlyTheNamedRuns) {
    auto nightly = create(settings("nightly"));
    auto weekly = create(settings("weekly"));
    auto run_a = json::from_value<dom::AgentSession>(run_now(nightly.id));
    auto run_b = json::from_value<dom::AgentSession>(run_now(weekly.id));
    // Two chats that no schedule started, one in a workspace and one in none; neither may be
    // marked.
    auto ws = create_workspace(client, project.id, "feature");
    auto free_chat = Chats::create("scripted");
    auto ws_chat = Chats::create("scripted", ws.id);
    // Lets the runs finish first, so that their own changes do not fall among the events counted
    // below.
    settled({run_a.id, run_b.id});
    const std::vector<std::string> all{run_a.id, run_b.id, free_chat.id, ws_chat.id};

    struct Case {
        const char* what;
        std::optional<std::string> schedule;
        std::set<std::string> marked;
    } cases[] = {
        {"no id: the runs of every schedule", std::nullopt, {run_a.id, run_b.id}},
        {"an id: that schedule's runs", nightly.id, {run_a.id}},
        {"the other id", weekly.id, {run_b.id}},
    };
    for (const auto& c : cases) {
        for (const auto& id : all)
            client.call(Request::make<K::SessionMarkUnread>(req::SessionRef{id}));
        // Draws a line after the marks as unread: the events up to here are read and dropped, so
        // that only those of the tested request are collected.
        client.call(sentinel());
        client.events_until("layoutChanged");
        client.call(Request::make<K::ScheduleMarkRunsRead>(req::ScheduleMarkRunsRead{c.schedule}));
        // The second line ends the stretch, so the loop below needs no waiting time to know that
        // nothing more comes.
        client.call(sentinel());
        // A set, so the order of the announcements and repeats for the same chat do not matter.
        std::set<std::string> announced;
        for (const auto& e : client.events_until("layoutChanged"))
            if (auto* changed = e.get<evs::SessionChanged>(); changed && !changed->session.unread)
                announced.insert(changed->session.id);
        // Equality catches both a chat that was forgotten and one that was marked by mistake.
        EXPECT_EQ(announced, c.marked) << c.what;
        // The events could be right while the stored state is not, so each chat's own flag is
        // compared as well.
        for (const auto& chat : list()) {
            if (std::find(all.begin(), all.end(), chat.id) != all.end()) {
                EXPECT_EQ(chat.unread, c.marked.count(chat.id) == 0) << c.what << ": " << chat.title;
            }
        }
    }
}

TEST_F(Schedules, ArchiveThenDeleteRemovesEverything) {
    auto schedule = create(settings());
    auto run = json::from_value<dom::AgentSession>(run_now(schedule.id));
    settled({run.id});
    // Deleting takes two steps: an active schedule is refused and has to be archived first.
    EXPECT_EQ(client.failure(Request::make<K::ScheduleDelete>(req::ScheduleRef{schedule.id})),
              "Nightly Build #7! is not archived; archive it before deleting it");
    // The second value names the run that asked for the archiving; it is kept as archivedByRun.
    auto archived = json::from_value<sch::Schedule>(
        client.call(Request::make<K::ScheduleArchive>(req::ScheduleArchive{schedule.id, run.id})));
    EXPECT_EQ(archived.archivedByRun, run.id);
    // Archiving also switches the schedule off and drops its due time, so it cannot start by
    // itself.
    EXPECT_FALSE(archived.nextRunAt);
    EXPECT_FALSE(archived.settings.enabled);
    EXPECT_EQ(client.failure(Request::make<K::ScheduleArchive>(req::ScheduleArchive{schedule.id, std::nullopt})),
              "Nightly Build #7! is already archived");
    EXPECT_EQ(client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{schedule.id, false})),
              "Nightly Build #7! is archived; archived schedules no longer run or change");

    // Read now, since the record is gone after the delete and the worktree path is still needed.
    auto ws = workspace_of(run);
    client.call(Request::make<K::ScheduleDelete>(req::ScheduleRef{schedule.id}));
    auto db = host_store(host);
    EXPECT_FALSE(db.get_text(store::Table::Schedules, schedule.id));
    EXPECT_FALSE(db.get_text(store::Table::Sessions, run.id));
    EXPECT_FALSE(db.get_text(store::Table::Workspaces, ws.id));
    // The records are gone when the reply arrives, while the folder may take longer.
    EXPECT_TRUE(testing::eventually([&] { return !fs::exists(ws.worktreePath); }));
    bool removed = false;
    // Events from the run and the archiving are queued before the one looked for, so they are
    // passed over. The cap ends the loop if it is not among them.
    for (int i = 0; i < 5000 && !removed; ++i) {
        auto e = client.next_event();
        removed = e.name() == "scheduleRemoved";
    }
    EXPECT_TRUE(removed);
}

TEST_F(Schedules, InboxThroughRequests) {
    auto chat = Chats::create("scripted");
    auto send = [&](const std::string& body) {
        return json::from_value<mg_proto::inbox::InboxMessage>(
            client.call(Request::make<K::InboxSend>(req::InboxSend{chat.id, std::nullopt, body})));
    };
    auto first = send("one");
    // Keeps the two messages' times apart, so that their order in the list is certain.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto second = send("two");
    auto listed = json::from_value<std::vector<mg_proto::inbox::InboxMessage>>(
        client.call(Request::make<K::InboxList>()));
    ASSERT_EQ(listed.size(), 2u);
    // The newest message comes first.
    EXPECT_EQ(listed[0].id, second.id);
    client.call(Request::make<K::InboxMarkRead>(req::MessageRef{first.id}));
    client.call(Request::make<K::InboxMarkAllRead>());
    client.call(Request::make<K::InboxRemove>(req::MessageRef{second.id}));
    listed = json::from_value<std::vector<mg_proto::inbox::InboxMessage>>(client.call(Request::make<K::InboxList>()));
    // Only the second message was removed, so the one left is the first, which must still count as
    // read after being marked twice.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].read);
}

// A run's chat gets its own copy of each schedule file, in that chat's upload folder (where the
// clean-up of old uploads finds it), with everything the upload recorded.
TEST_F(Schedules, ARunCopiesItsFilesIntoTheChatsUploadFolder) {
    // Carries a picture size of 640 by 360, a detail that a copy made from the file alone would
    // lose.
    auto upload = json::from_value<dom::Attachment>(client.call(Request::make<K::AttachmentCreate>(
        req::AttachmentCreate{std::nullopt, "clip.mp4", "video/mp4", 0, dom::MediaSize{640, 360}})));
    auto s = settings();
    s.prompt.push_back(dom::prompt::File{upload.id});
    auto chat = json::from_value<dom::AgentSession>(run_now(create(s).id));
    std::vector<dom::Attachment> copies;
    // Whatever is not the upload itself must be a copy, and there may be exactly one for the
    // single file.
    for (auto& a : host_store(host).all<dom::Attachment>(store::Table::Attachments))
        if (a.id != upload.id)
            copies.push_back(a);
    ASSERT_EQ(copies.size(), 1u);
    // The copy has an id of its own, which also starts its file name, so two files of the same
    // name could lie in one chat's folder.
    EXPECT_EQ(fs::path(copies[0].path), host.data() / "uploads" / chat.id / (copies[0].id + "-clip.mp4"));
    EXPECT_TRUE(fs::exists(copies[0].path));
    EXPECT_EQ(copies[0].videoSize, upload.videoSize);
    EXPECT_EQ(copies[0].mimeType, "video/mp4");
    EXPECT_TRUE(fs::exists(upload.path)); // the schedule keeps its own
}

// A trial's copy of the state is the user's alone, and a link in the state stays a link rather
// than pulling in the file it names.
TEST_F(Schedules, ATrialCopiesTheStatePrivatelyAndLinksAsLinks) {
    auto s = settings();
    // Prints the folder's mode, then "link" if the entry is a symbolic link. The last command,
    // true, keeps the exit code 0 even when the link test fails.
    s.check = sch::ScheduleCheck{
        "stat -c %a \"$MG_SCHEDULE_STATE\"; [ -L \"$MG_SCHEDULE_STATE/outside\" ] && echo link; true", 10};
    auto schedule = create(s);
    // The real state folder, filled by the test before the trial copies it.
    auto state = host.data() / "schedule-state" / schedule.id;
    fs::create_directories(state);
    std::ofstream(host.home() / "secret") << "private\n";
    fs::create_symlink(host.home() / "secret", state / "outside");
    auto report = json::from_value<sch::ScheduleCheckReport>(
        client.call(Request::make<K::ScheduleCheckTest>(req::ScheduleCheckTest{schedule.id, s})));
    // Mode 700 gives access to the owner alone. A copy that followed the link would hold a plain
    // file, and the second line would not be printed.
    EXPECT_EQ(report.stdout_, "700\nlink\n");
}

// The daemon's peak memory, from the kernel's own count.
std::uint64_t peak_kib(pid_t pid) {
    // VmHWM is the highest resident size so far, in kB. It does not shrink when memory is given
    // back, so a short peak between two readings still shows.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6));
    // The file has no such line, or could not be opened.
    return 0;
}

// Only what the outcome, the prompt and a trial use is kept while a check's output is read.
TEST_F(Schedules, ACheckPrintingHundredsOfMegabytesIsReadInBoundedMemory) {
    auto s = settings();
    // 419430400 bytes are 400 MiB of zero bytes, turned into the letter x so that the output is
    // text.
    s.check = sch::ScheduleCheck{"head -c 419430400 /dev/zero | tr '\\0' x", 300};
    const auto before = peak_kib(host.process().pid());
    auto report = json::from_value<sch::ScheduleCheckReport>(
        client.call(Request::make<K::ScheduleCheckTest>(req::ScheduleCheckTest{std::nullopt, s})));
    EXPECT_EQ(report.exitCode, 0);
    // Just the first 64 KiB are kept, and the rest is read and dropped, so the command can still
    // finish with 0.
    EXPECT_EQ(report.stdout_, std::string(65536, 'x'));
    // Kept whole, the 400 MiB would be in memory at least once.
    EXPECT_LT(peak_kib(host.process().pid()) - before, 200u * 1024) << "the output was kept whole";

    // Standard error past the bound still gives its last twenty lines.
    s.check = sch::ScheduleCheck{"yes e | head -c 300000 >&2; printf 'a\\nb\\n\\n \\n' >&2; exit 1", 60};
    auto failing = create(s);
    std::string tail;
    // The 300000 bytes are whole "e" lines, then come a, b and blank lines. The blank end is
    // trimmed first, so the last twenty lines are 18 times e, then a and b.
    for (int i = 0; i < 18; ++i)
        tail += "e\n";
    tail += "a\nb";
    EXPECT_EQ(client.failure(Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{failing.id, false})),
              "the check exited with 1: " + tail);
    const auto after = stored(failing.id);
    const auto* failed = std::get_if<sch::CheckFailed>(&after.lastCheck->outcome);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->stderr_, tail);
}

// A check command that would run for an hour and writes down its sleeping child and its state
// folder first.
struct LongCheck {
    explicit LongCheck(const fs::path& home) : note(home / "check-note") {}
    std::string command() const {
        // The note is written under another name and then moved, so started() cannot find it half
        // written. The sleep runs in the background to make its process id known, and wait keeps
        // the shell alive with it.
        return "sleep 3600 & echo \"$! $MG_SCHEDULE_STATE\" > '" + note.string() + ".tmp'; mv '" + note.string() +
               ".tmp' '" + note.string() + "'; wait";
    }
    // Waits for the check to be running; false when it never started.
    bool started() {
        if (!testing::eventually([&] { return fs::exists(note); }, std::chrono::seconds(60)))
            return false;
        // Reads the id and then the folder; reading stops at a blank, so the path must hold none.
        std::istringstream in(testing::slurp(note));
        in >> child >> state;
        return child > 0;
    }
    // Call it after started() has returned true, since child is still 0 before that.
    bool ended() {
        return testing::eventually([&] { return testing::process_gone(child); }, std::chrono::seconds(60));
    }
    fs::path note;
    pid_t child = 0;
    std::string state;
};

TEST_F(Schedules, ATrialEndsWithTheClientThatAskedForIt) {
    LongCheck check(host.home());
    auto s = settings();
    // An hour's limit, so that neither the sleep nor the time limit can end the check within the
    // test's waits of a minute.
    s.check = sch::ScheduleCheck{check.command(), 3600};
    // A client of its own, held by pointer so that it can be dropped in the middle of its request
    // while the fixture's client stays connected.
    auto leaving = std::make_unique<Client>(host, host.token());
    const auto trial = Request::make<K::ScheduleCheckTest>(req::ScheduleCheckTest{std::nullopt, s});
    // Started without waiting for the answer, which would not come for an hour; the request's own
    // limit of two hours lies beyond that.
    auto asked = boost::asio::co_spawn(leaving->executor(), leaving->connection()->request_value(trial, std::chrono::hours(2)),
                                       boost::asio::use_future);
    // Without this wait the client could leave before there is a check to end.
    ASSERT_TRUE(check.started());
    EXPECT_TRUE(fs::exists(check.state));
    // Destroying the client drops its connection, and that alone must end the check.
    leaving.reset();
    EXPECT_TRUE(check.ended());
    EXPECT_TRUE(testing::eventually([&] { return !fs::exists(check.state); }));
    // The daemon goes on answering.
    EXPECT_TRUE(client.call(Request::make<K::HostSettingsGet>()).is_object());
}

TEST_F(Schedules, ACheckEndsWithItsDeletedSchedule) {
    LongCheck check(host.home());
    auto s = settings();
    s.check = sch::ScheduleCheck{check.command(), 3600};
    auto schedule = create(s);
    // A second connection carries the pending run, while the fixture's client archives and deletes
    // the schedule.
    Client runner(host, host.token());
    const auto run = Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{schedule.id, false});
    auto running = boost::asio::co_spawn(runner.executor(), runner.connection()->request_value(run, std::chrono::hours(2)),
                                         boost::asio::use_future);
    ASSERT_TRUE(check.started());
    // Needed before the delete, which refuses a schedule that is not archived.
    client.call(Request::make<K::ScheduleArchive>(req::ScheduleArchive{schedule.id, std::nullopt}));
    client.call(Request::make<K::ScheduleDelete>(req::ScheduleRef{schedule.id}));
    EXPECT_TRUE(check.ended());
    // The run it would have decided fails rather than waiting out the hour.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The future passes on what the request threw: the daemon answered with an error, and the
    // connection was not simply lost.
    EXPECT_THROW(running.get(), mg_client::HostError);
}

TEST_F(Schedules, ACheckEndsWithTheDaemonAndTakesItsFolderAlong) {
    LongCheck check(host.home());
    auto s = settings();
    s.check = sch::ScheduleCheck{check.command(), 3600};
    const auto trial = Request::make<K::ScheduleCheckTest>(req::ScheduleCheckTest{std::nullopt, s});
    auto asked = boost::asio::co_spawn(client.executor(), client.connection()->request_value(trial, std::chrono::hours(2)),
                                       boost::asio::use_future);
    ASSERT_TRUE(check.started());
    host.restart(SIGTERM);
    EXPECT_TRUE(check.ended());
    // Checked once, without polling: the folder must be gone by the time the restart returns.
    EXPECT_FALSE(fs::exists(check.state));
    // The request went with the connection.
    EXPECT_EQ(asked.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A run whose checkout the stop cuts is the stop's doing, not the schedule's: it stores no error
// and leaves the due time as it was, so a run started by its due time runs at the next start. A
// run asked for is answered with the failure, and the stop waits for that answer; a run of the
// schedules' own task ends with the daemon. The checkouts wait on a smudge filter that holds
// until the test lets it on.
TEST_F(Schedules, ARunTheStopCutStoresNoErrorAndADueOneRunsAtTheNextStart) {
    // The folder through which the test and the filter talk: the filter notes its process under
    // pids and goes on once a file named open exists.
    const fs::path slow = src.path() / "slow";
    const auto filter = slow_program(slow, "smudge", "exec cat");
    // Only held.txt passes through the filter; the other files are checked out without waiting.
    const auto held = make_repo(src.path(), "held", {{"README.md", "hello\n"}, {".gitattributes", "held.txt filter=slow\n"},
                                                      {"held.txt", "held content\n"}});
    // Set after the repository was made, so the filter is met only by the checkouts that runs
    // make.
    git(held, {"config", "filter.slow.smudge", filter.string()});
    auto s = settings("Asked");
    s.projectId = add_project(client, held).id;
    const auto asked = create(s);
    s.name = "Due";
    const auto due = create(s);
    ASSERT_TRUE(asked.nextRunAt && due.nextRunAt);
    // Compares a record while the daemon is down, between stop and start, so that nothing can
    // change it meanwhile.
    const auto checked_at_stop = [&](const sch::Schedule& made, std::optional<std::int64_t> next) {
        const auto cut = stored(made.id);
        // The error is dereferenced only when the check fails, that is, when there is one; a
        // message is not built otherwise.
        EXPECT_FALSE(cut.lastError) << made.settings.name << ": " << *cut.lastError;
        EXPECT_FALSE(cut.lastRunSessionId) << made.settings.name;
        EXPECT_EQ(cut.nextRunAt, next) << made.settings.name;
    };
    // A noted process means that a checkout has reached the filter and is held there.
    const auto filter_ran = [&] { return !pids_in(slow / "pids").empty(); };

    // Asked for: the stop waits for the request, whose start sees the stop.
    const auto run = Request::make<K::ScheduleRunNow>(req::ScheduleRunNow{asked.id, false});
    auto pending = boost::asio::co_spawn(client.executor(), client.connection()->request_value(run), boost::asio::use_future);
    // The stop has to hit a run in the middle of its checkout, so wait until it is there.
    ASSERT_TRUE(testing::eventually(filter_ran, std::chrono::seconds(60))) << "the asked run's checkout never reached the filter";
    // Due a minute ago: the next start's first pass starts it.
    const std::int64_t due_at = store::now() - 60'000;
    std::string stopped_log;
    host.restart(SIGTERM, [&] {
        // Taken before the next start, so it holds what the stopped daemon wrote.
        stopped_log = host.process().err();
        checked_at_stop(asked, asked.nextRunAt);
        checked_at_stop(due, due.nextRunAt);
        auto db = host_store(host);
        // Changes the due time in the store with no daemon running, as if it had passed while the
        // host was off.
        auto now_due = db.require<sch::Schedule>(store::Table::Schedules, due.id);
        now_due.nextRunAt = due_at;
        db.put(store::Table::Schedules, now_due.id, now_due);
        // Clears the first run's note; otherwise the next wait would take it for the due run's and
        // end at once.
        fs::remove(slow / "pids");
    });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the cut run was never answered";
    EXPECT_ANY_THROW(pending.get());
    EXPECT_NE(stopped_log.find("scheduled run cut by the host's stop schedule=Asked"), std::string::npos) << stopped_log;
    // The cut must be logged as such and not also as a failed start.
    EXPECT_EQ(stopped_log.find("scheduled run failed to start"), std::string::npos) << stopped_log;

    ASSERT_TRUE(testing::eventually(filter_ran, std::chrono::seconds(60))) << "the due run's checkout never reached the filter";
    host.restart(SIGTERM, [&] {
        // Still the time in the past: the cut run did not move it on, which is why the next start
        // takes the schedule up again.
        checked_at_stop(due, due_at);
        checked_at_stop(asked, asked.nextRunAt);
        // From now on the filter lets checkouts through, so the run can finish after this start.
        write_file(slow / "open", "");
    });

    // The run is recorded as it starts, its next time once the pass is through with it.
    ASSERT_TRUE(testing::eventually([&] {
        const auto s = stored(due.id);
        // The time set above lies in the past, so one that is ahead shows that it was newly worked
        // out.
        return s.lastRunSessionId && s.nextRunAt && *s.nextRunAt > store::now();
    }, std::chrono::seconds(60))) << "the cut run did not run at the next start, or its next time is not ahead";
    const auto ran = stored(due.id);
    EXPECT_FALSE(ran.lastError);
    auto db = host_store(host);
    const auto chat = db.require<dom::AgentSession>(store::Table::Sessions, *ran.lastRunSessionId);
    const auto ws = db.require<dom::Workspace>(store::Table::Workspaces, *chat.workspaceId);
    // The filter hands its input on unchanged, so the full text shows a complete checkout and not
    // a rest of the cut one.
    EXPECT_EQ(read_file(fs::path(ws.worktreePath) / "held.txt"), "held content\n");
    // The asked run is not due: nothing runs it again.
    EXPECT_FALSE(stored(asked.id).lastRunSessionId);
}

TEST_F(Schedules, AnInboxMessagePastItsBoundIsRefused) {
    auto chat = Chats::create("scripted");
    auto send = [&](std::optional<std::string> title, std::string body) {
        return Request::make<K::InboxSend>(req::InboxSend{chat.id, std::move(title), std::move(body)});
    };
    // 1 << 20 is 1048576 bytes. The bound holds for title and text separately.
    const std::size_t most = 1 << 20;
    EXPECT_EQ(client.failure(send(std::nullopt, std::string(most + 1, 'x'))),
              "an inbox message's text is at most 1048576 bytes, not 1048577");
    EXPECT_EQ(client.failure(send(std::string(most + 1, 't'), "body")),
              "an inbox message's title is at most 1048576 bytes, not 1048577");
    // Exactly the bound is still accepted; only one byte more is refused.
    client.call(send(std::nullopt, std::string(most, 'x')));
}

} // namespace
} // namespace mgd::chats_testing
