// The runner's pass on an injected clock and zone, and the schedule operations that need no
// agent: skips that still move the due time on, edits, slugs and prompt texts.
#include "host.hpp"

#include <fstream>

#include "mgd/os/tz.hpp"

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/inbox/message.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/schedules/operations.hpp"
#include "mgd/schedules/prune.hpp"
#include "mgd/schedules/removal.hpp"
#include "mgd/schedules/runner.hpp"
#include "mgd/schedules/start.hpp"

namespace mgd::schedules_testing {
namespace {

namespace sch = mg_proto::schedule;
namespace ops = mgd::schedules;
using namespace std::chrono;

ops::Zone berlin() { return date::locate_zone("Europe/Berlin"); }

// Turns Berlin wall time into milliseconds since the epoch; the zoned time counts in seconds,
// hence the factor 1000. For example, 09:00 on 20 October 2026 is 07:00 UTC. make_zoned throws for
// a local time that a clock change skips or repeats.
std::int64_t at(int y, unsigned m, unsigned d, int h, int min) {
    auto local = date::local_days{date::year{y} / date::month{m} / date::day{d}} + hours{h} + minutes{min};
    return date::make_zoned(berlin(), local).get_sys_time().time_since_epoch().count() * 1000;
}

class Runner : public InProcess {
protected:
    // Stores an enabled schedule whose agent "nobody" does not exist. Any attempt to start a run
    // therefore fails and leaves lastError, which is how the tests tell a skipped run from one
    // that was tried. It keeps one run, which the pruning test relies on.
    sch::Schedule put_schedule(std::string id, sch::ScheduleFrequency f, std::int64_t due) {
        sch::Schedule s;
        s.id = std::move(id);
        s.settings.name = "schedule " + s.id;
        s.settings.projectId = project.id;
        s.settings.agentId = "nobody";
        s.settings.frequency = std::move(f);
        s.settings.target = sch::NewWorktreeTarget{};
        s.settings.enabled = true;
        s.settings.keepRuns = 1;
        s.nextRunAt = due;
        app->store.put(Table::Schedules, s.id, s);
        return s;
    }
    // Runs a single pass to its end with a clock that stands still, so every reading within the
    // pass gives the same time.
    void pass(std::int64_t now) {
        const ops::Clock clock = [now] { return now; };
        run(ops::run_due(app, clock, berlin()));
    }
    // Reads the row afresh, since the copies a test holds do not follow what a pass writes;
    // require throws if the row is gone.
    sch::Schedule stored(const std::string& id) { return app->store.require<sch::Schedule>(Table::Schedules, id); }
};

TEST_F(Runner, OverdueOutsideItsWindowIsSkippedAndMovedOn) {
    // Due at 16:55, but the pass comes at 18:00, after the window closed at 17:00. The next time
    // is therefore the window's opening on the following day, not ten minutes later.
    put_schedule("s1", sch::EveryFrequency{10, sch::ScheduleWindow{"09:00", "17:00", {}}}, at(2026, 10, 20, 16, 55));
    pass(at(2026, 10, 20, 18, 0));
    auto s = stored("s1");
    EXPECT_EQ(s.nextRunAt, at(2026, 10, 21, 9, 0));
    EXPECT_FALSE(s.lastRunAt);
    EXPECT_FALSE(s.lastError); // no start was tried
}

TEST_F(Runner, BusyPreviousRunIsSkipped) {
    auto busy = put_chat("c1");
    busy.activity = dom::AgentActivity::Working;
    app->store.put(Table::Sessions, busy.id, busy);
    auto s = put_schedule("s1", sch::DailyFrequency{"09:00", {}}, at(2026, 10, 20, 9, 0));
    // The link to the previous run is what makes the pass look at that chat's activity. It must be
    // stored before the pass, as put_schedule has already written the row without it.
    s.lastRunSessionId = "c1";
    app->store.put(Table::Schedules, s.id, s);
    // The time passed equals the due time, and the schedule still moves on to the next day, so a
    // time that is just reached counts as due.
    pass(at(2026, 10, 20, 9, 0));
    EXPECT_EQ(stored("s1").nextRunAt, at(2026, 10, 21, 9, 0));
    EXPECT_FALSE(stored("s1").lastError);

    // A run that cannot start (its agent is unknown) is recorded, and the time still moves on.
    busy.activity = dom::AgentActivity::Monitoring;
    app->store.put(Table::Sessions, busy.id, busy);
    pass(at(2026, 10, 21, 9, 0));
    auto after = stored("s1");
    EXPECT_TRUE(after.lastError);
    EXPECT_EQ(after.nextRunAt, at(2026, 10, 22, 9, 0));
    // A failed start does not replace the previous run: the schedule still points at c1.
    EXPECT_EQ(after.lastRunSessionId, "c1");
}

TEST_F(Runner, SchedulesNotDueOrDisabledAreLeftAlone) {
    put_schedule("later", sch::DailyFrequency{"09:00", {}}, at(2026, 10, 20, 9, 0));
    auto off = put_schedule("off", sch::DailyFrequency{"09:00", {}}, at(2026, 10, 20, 9, 0));
    // A disabled schedule holds no due time, and the pass must not give it one.
    off.nextRunAt.reset();
    off.settings.enabled = false;
    app->store.put(Table::Schedules, off.id, off);
    // An hour before the other schedule is due, so its time must stay as it was.
    pass(at(2026, 10, 20, 8, 0));
    EXPECT_EQ(stored("later").nextRunAt, at(2026, 10, 20, 9, 0));
    EXPECT_FALSE(stored("off").nextRunAt);
}

TEST_F(Runner, RunNowRefusesUnknownAndArchived) {
    try {
        run(ops::run_now(*app, "nope", false));
        ADD_FAILURE() << "ran an unknown schedule";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "no schedules with id nope");
    }
    auto s = put_schedule("s1", sch::DailyFrequency{"09:00", {}}, 0);
    // Archiving keeps the row, so the refusal below names the archived state instead of an unknown
    // id.
    ops::archive(*app, s.id, std::nullopt);
    try {
        run(ops::run_now(*app, "s1", false));
        ADD_FAILURE() << "ran an archived schedule";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "schedule s1 is archived; archived schedules no longer run or change");
    }
}

TEST_F(Runner, ForgettingTakesReadMessagesAttachmentsAndStateButKeepsRuns) {
    auto s = put_schedule("s1", sch::DailyFrequency{"09:00", {}}, 0);
    for (const char* id : {"a1", "a2"}) {
        dom::Attachment a;
        a.id = id;
        a.name = id;
        a.path = app->paths.schedule_upload(id, "file.txt").string();
        app->store.put(Table::Attachments, a.id, a);
        // Each attachment exists twice: as a row of its own and as a copy in the schedule's list.
        // Forgetting the schedule has to clear the rows as well.
        s.attachments.push_back(a);
    }
    // Only a1 gets a folder and a file. With a2 the test covers a file that is missing, which must
    // neither stop the clean-up nor leave a2's row behind.
    fs::create_directories(fs::path(s.attachments[0].path).parent_path());
    std::ofstream(s.attachments[0].path) << "x"; // a2's file is already gone
    app->store.put(Table::Schedules, s.id, s);
    fs::create_directories(app->paths.schedule_state(s.id));
    auto run = put_chat("c1");
    run.scheduleId = s.id;
    // Must come before the sends: a message takes its schedule id from the chat's stored row.
    app->store.put(Table::Sessions, run.id, run);
    auto read = inbox::send(*app, "c1", std::nullopt, "seen");
    auto unread = inbox::send(*app, "c1", std::nullopt, "not yet");
    inbox::set_read(*app, read.id, true);

    // Removes the schedule, its attachment rows and files, its state folder and the read message.
    // The unread message and the run's chat outlive it.
    ops::forget(*app, s.id);
    EXPECT_FALSE(app->store.get_text(Table::Schedules, s.id));
    EXPECT_FALSE(app->store.get_text(Table::Attachments, "a1"));
    EXPECT_FALSE(app->store.get_text(Table::Attachments, "a2"));
    EXPECT_FALSE(fs::exists(s.attachments[0].path));
    EXPECT_FALSE(fs::exists(app->paths.schedule_state(s.id)));
    EXPECT_FALSE(app->store.get_text(Table::Inbox, read.id));
    EXPECT_TRUE(app->store.get_text(Table::Inbox, unread.id));
    EXPECT_TRUE(app->store.get_text(Table::Sessions, "c1"));
}

TEST_F(Runner, PromoteAndMarkRunsRead) {
    // The workspace and the chat each carry the schedule's id, so that promote has two links to
    // clear.
    auto w = put_workspace("w1", "schedule/x");
    w.scheduleId = "s1";
    app->store.put(Table::Workspaces, w.id, w);
    auto run = put_chat("c1", "w1");
    run.scheduleId = "s1";
    run.unread = true;
    app->store.put(Table::Sessions, run.id, run);
    // A chat without a schedule id, used twice: it must stay unread below, and promote must refuse
    // it.
    auto plain = put_chat("c2");
    plain.unread = true;
    app->store.put(Table::Sessions, plain.id, plain);

    ops::mark_runs_read(*app, std::string("s2")); // another schedule's runs
    EXPECT_TRUE(app->store.require<dom::AgentSession>(Table::Sessions, "c1").unread);
    ops::mark_runs_read(*app, std::nullopt); // every schedule's runs, never a free chat
    EXPECT_FALSE(app->store.require<dom::AgentSession>(Table::Sessions, "c1").unread);
    EXPECT_TRUE(app->store.require<dom::AgentSession>(Table::Sessions, "c2").unread);

    // Turns a run into an ordinary chat by clearing the schedule id on both the chat and its
    // workspace; the rows themselves stay.
    ops::promote(*app, "c1");
    EXPECT_FALSE(app->store.require<dom::AgentSession>(Table::Sessions, "c1").scheduleId);
    EXPECT_FALSE(app->store.require<dom::Workspace>(Table::Workspaces, "w1").scheduleId);
    try {
        ops::promote(*app, "c2");
        ADD_FAILURE() << "a free chat was promoted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "chat c2 is a free chat");
    }
}

TEST_F(Runner, RunPromptHandsTheChatItsOwnCopies) {
    dom::Attachment a;
    a.id = "a1";
    a.name = "shot.png";
    a.mimeType = "image/png";
    a.size = 3;
    a.path = app->paths.schedule_upload(a.id, a.name).string();
    fs::create_directories(fs::path(a.path).parent_path());
    std::ofstream(a.path) << "png";
    app->store.put(Table::Attachments, a.id, a);
    // One part without a file and one that refers to an attachment: the first must come back
    // equal, the second with a new attachment id.
    std::vector<dom::PromptContent> prompt{dom::prompt::Text{"look"}, dom::prompt::Image{"a1"}};
    auto copy = ops::run_prompt(*app, prompt, "c1");
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0], prompt[0]);
    // The copy has its own row and its own file with the same name and bytes, so removing the
    // schedule's attachment later does not take the chat's image with it.
    auto id = std::get<dom::prompt::Image>(copy[1]).attachmentId;
    EXPECT_NE(id, "a1");
    auto copied = app->store.require<dom::Attachment>(Table::Attachments, id);
    EXPECT_EQ(copied.name, "shot.png");
    EXPECT_NE(copied.path, a.path);
    EXPECT_TRUE(fs::exists(a.path)); // the schedule keeps its own
    std::ifstream in(copied.path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "png");
}

TEST_F(Runner, PromptFilesMustLieInTheScheduleUploadsFolder) {
    const fs::path uploads = app->paths.schedule_uploads();
    const fs::path data = uploads.parent_path();
    fs::create_directories(uploads / "sub");
    fs::create_directories(data / "attachments");
    // This folder's name begins with the uploads folder's name. Comparing paths as plain strings
    // would accept files in it, so the check has to go by whole path components.
    fs::create_directories(data / "schedule-uploads-other");
    struct Case {
        fs::path path;
        bool accepted;
    };
    // A "." step is harmless and accepted, and subfolders are fine. The uploads folder itself is
    // refused, because an attachment must lie inside it.
    const Case cases[] = {
        {uploads / "a-x.png", true},
        {uploads / "sub/./b.png", true},
        // Climbing out and back in still counts as leaving: ".." is refused outright.
        {uploads / "../attachments/c.png", false},
        {uploads / "sub/../d.png", false},
        {data / "schedule-uploads-other/e.png", false},
        {data / "attachments/f.png", false},
        {uploads, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        dom::Attachment a;
        a.id = "a" + std::to_string(++n);
        a.name = "file" + std::to_string(n) + ".png";
        a.mimeType = "image/png";
        a.size = 3;
        a.path = c.path.string();
        // Every path but the folder gets a real file, so a refusal is due to where the file lies
        // and not to its absence.
        if (!fs::is_directory(c.path))
            std::ofstream(c.path) << "png";
        app->store.put(Table::Attachments, a.id, a);
        sch::ScheduleSettings settings;
        settings.name = "with a file";
        settings.projectId = project.id;
        settings.agentId = "nobody";
        settings.prompt = {dom::prompt::Text{"look"}, dom::prompt::File{a.id}};
        settings.frequency = sch::DailyFrequency{"09:00", {}};
        settings.target = sch::NewWorktreeTarget{};
        settings.keepRuns = 1;
        // Stays empty if validate does not throw. That matches neither expected text, so a call
        // that passes fails the comparison too.
        std::string error;
        try {
            ops::validate(*app, settings);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // An accepted file lets validation go on to the agent, which is unknown here.
        EXPECT_EQ(error, c.accepted ? "no agent nobody" : a.name + " was not uploaded for a schedule") << c.path;
    }
}

// Runs that do not live in a workspace of the schedule's own making lose only their chat.
TEST_F(Runner, PruningDeletesOnlyTheChatOfRunsOutsideTheSchedulesOwnWorkspaces) {
    auto other = put_workspace("w-other", "schedule/other-1");
    other.scheduleId = "s2";
    app->store.put(Table::Workspaces, other.id, other);
    auto target = put_workspace("w-target", "main");
    // Stores a chat as a run of s1 with a chosen creation time, since put_chat gives every chat
    // the same one and pruning needs to know which run is newest.
    auto run_chat = [&](std::string id, std::optional<std::string> ws, std::int64_t created) {
        auto c = put_chat(id, std::move(ws));
        c.scheduleId = "s1";
        c.createdAt = created;
        app->store.put(Table::Sessions, c.id, c);
        return c;
    };
    // The schedule keeps one run, and the newest, at 900, takes that place. Of the other four,
    // "unread" and "busy" are spared for their own reasons, which leaves "moved" and "free" to
    // delete.
    run_chat("newest", std::nullopt, 900);
    run_chat("moved", other.id, 800);       // moved into another schedule's workspace
    run_chat("free", std::nullopt, 700);    // moved out to the free chats
    run_chat("unread", std::nullopt, 600);  // an unread message keeps it
    auto busy = run_chat("busy", std::nullopt, 500);
    busy.activity = dom::AgentActivity::Working;
    app->store.put(Table::Sessions, busy.id, busy);
    // Put straight into the store and left unread, which is what protects its chat from pruning.
    mg_proto::inbox::InboxMessage message;
    message.id = "m1";
    message.sessionId = "unread";
    message.body = "look";
    app->store.put(Table::Inbox, message.id, message);

    auto s = put_schedule("s1", sch::DailyFrequency{"09:00", {}}, 0);
    run(ops::prune_runs(*app, s));
    for (const char* id : {"newest", "unread", "busy"})
        EXPECT_TRUE(app->store.get_text(Table::Sessions, id)) << id;
    for (const char* id : {"moved", "free"})
        EXPECT_FALSE(app->store.get_text(Table::Sessions, id)) << id;
    // The workspace belongs to schedule s2, so pruning s1 deletes the chat that was moved there
    // but not the workspace around it.
    EXPECT_TRUE(app->store.get_text(Table::Workspaces, other.id));

    // In place: the target workspace stays whatever its runs.
    s.settings.target = sch::WorkspaceTarget{target.id};
    app->store.put(Table::Schedules, s.id, s);
    // At 1000 this run takes the single kept place. "in-place-old" at 950 and the former "newest"
    // at 900 now fall outside it, so the second prune deletes both chats.
    run_chat("in-place-new", target.id, 1000);
    run_chat("in-place-old", target.id, 950);
    run(ops::prune_runs(*app, s));
    EXPECT_TRUE(app->store.get_text(Table::Sessions, "in-place-new"));
    EXPECT_FALSE(app->store.get_text(Table::Sessions, "in-place-old"));
    EXPECT_FALSE(app->store.get_text(Table::Sessions, "newest"));
    EXPECT_TRUE(app->store.get_text(Table::Workspaces, target.id));
}

TEST(ScheduleTexts, Slugs) {
    // Letters become lower case, each stretch of other characters becomes one dash, and no dash
    // stays at either end; if nothing is left, the slug is "run". Accented letters drop out, but
    // the Kelvin sign lowers to a plain k, so lowering happens before the filter. Its literal is
    // split because the "e" of "elvin" would otherwise be read as part of the hex escape.
    const std::pair<const char*, const char*> cases[] = {{"Nightly Build #7!", "nightly-build-7"},
                                                         {"\xc3\x89t\xc3\xa9 2025", "t-2025"},
                                                         {"!!!", "run"},
                                                         {"\xe2\x84\xaa" "elvin", "kelvin"},
                                                         {"Dependency Updates!", "dependency-updates"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ops::slug(in), out) << in;
}

// Changes the prompt in place. The text joins the last text part after a blank line, so "b"
// becomes "b", an empty line and "c", while the earlier part "a" is untouched.
TEST(ScheduleTexts, AppendTextGoesToTheLastTextPart) {
    std::vector<dom::PromptContent> prompt{dom::prompt::Text{"a"}, dom::prompt::Image{"i"}, dom::prompt::Text{"b"}};
    ops::append_text(prompt, "c");
    EXPECT_EQ(std::get<dom::prompt::Text>(prompt[0]).text, "a");
    EXPECT_EQ(std::get<dom::prompt::Text>(prompt[2]).text, "b\n\nc");
    // Without any text part there is nothing to extend, so a new one is added at the end, after
    // the image.
    std::vector<dom::PromptContent> image_only{dom::prompt::Image{"i"}};
    ops::append_text(image_only, "c");
    ASSERT_EQ(image_only.size(), 2u);
    EXPECT_EQ(std::get<dom::prompt::Text>(image_only[1]).text, "c");
}

} // namespace
} // namespace mgd::schedules_testing
