/*
 * Checks the sample data that MGKit builds: the time texts in it, host snapshots, journals, panels
 * and uploads. The tests call the SampleData builders directly and share no variables with one
 * another. Many expected numbers are counts of sample entries, so adding or removing an entry
 * means changing the number here too. Beyond counting, the tests follow ids from one record to
 * another and build some samples twice to show that the result stays the same. Times rest on one
 * fixed instant, 1792000000000 in milliseconds. The upload test also looks at real files and has
 * to end its uploads to clear their folder.
 */
#include <sys/stat.h>

#include <functional>
#include <set>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "MGKit/Samples/SampleData.hpp"
#include "MGKit/Samples/SampleFixture.hpp"

namespace { namespace MG_UNITY_ID {

namespace S = mgkit::SampleData;
using mgkit::HostSnapshot;

TEST(SampleData, TimeTextsCountFromTheSampleInstantOrNow) {
    // Passing the current time in lets the expected values be written out. It lies 8000000000 ms
    // after the sample instant, so a mix-up of @ref and @now would show.
    const std::int64_t now = 1'800'000'000'000;
    struct Case {
        const char* text;
        std::optional<std::int64_t> at;
    };
    // A time is a base, then optionally a sign, a number and a unit. Without a unit the number
    // counts milliseconds, so @now+8010000 gives 1800008010000, while @ref-45m takes off 45 *
    // 60000 = 2700000. A wrong operator, a missing number, an unknown unit or an unknown base
    // gives no value.
    const Case cases[] = {
        {"@ref", S::referenceInstant},
        {"@ref-45m", S::referenceInstant - 45 * 60'000},
        {"@now+8010000", now + 8'010'000},
        {"@now-2d", now - 2 * 86'400'000},
        {"@ref+3s", S::referenceInstant + 3000},
        {"@ref-3h", S::referenceInstant - 3 * 3'600'000},
        {"@ref*2", std::nullopt},
        {"@ref-", std::nullopt},
        {"@ref-5y", std::nullopt},
        {"@soon", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(S::fixture::timeOf(c.text, now), c.at) << c.text;

    // A mention is no time; a time with a typo is refused, not taken as text.
    auto v = mg_proto::json::parse(R"(["@maya", "@ref-2m", "$x"])");
    // The value is rewritten in place. @ref-2m becomes 1792000000000 - 120000 = 1791999880000, and
    // $x is replaced by the value itself, so 7 arrives as a number and not as the text "7".
    S::fixture::resolve(v, now, {{"x", mg_proto::json::Value(7)}});
    EXPECT_EQ(mg_proto::json::to_text(v), R"(["@maya",1791999880000,7])");
    auto bad = mg_proto::json::parse(R"(["@ref-2y"])");
    EXPECT_THROW(S::fixture::resolve(bad, now, {}), std::runtime_error);
    // A $ name without an entry in the map throws as well, so a misspelt name cannot stay behind
    // as plain text.
    auto unknown = mg_proto::json::parse(R"(["$nothing"])");
    EXPECT_THROW(S::fixture::resolve(unknown, now, {}), std::runtime_error);
}

TEST(SampleData, TheMainHostHoldsTogether) {
    const HostSnapshot h = S::host();
    EXPECT_EQ(h.sessions.size(), 15u);
    EXPECT_EQ(h.workspaces.size(), 9u);
    EXPECT_EQ(h.projects.size(), 3u);
    EXPECT_EQ(h.sessionCommands.size(), 15u);
    EXPECT_EQ(h.journals.size(), 7u);
    EXPECT_EQ(h.schedules.size(), 4u);
    EXPECT_EQ(h.inbox.size(), 5u);
    ASSERT_TRUE(h.friends);
    EXPECT_EQ(h.friends->chats.front().session.id, S::friendChatSessionId);

    // The ids are gathered while the records are checked, so the order of the loops matters:
    // projects before the workspaces that name them, workspaces before the sessions.
    std::set<std::string> projects, workspaces, sessions;
    for (const auto& p : h.projects) projects.insert(p.id);
    for (const auto& w : h.workspaces) {
        workspaces.insert(w.id);
        EXPECT_TRUE(projects.count(w.projectId)) << w.id;
    }
    for (const auto& s : h.sessions) {
        sessions.insert(s.id);
        if (s.workspaceId) {
            EXPECT_TRUE(workspaces.count(*s.workspaceId)) << s.id;
        }
        EXPECT_EQ(s.acpSessionId, "acp-" + s.id);
    }
    // This needs a second pass over the workspaces, because a workspace names a session and the
    // session ids are complete only after the loop above.
    for (const auto& w : h.workspaces)
        if (w.orchestratorSessionId) {
            EXPECT_TRUE(sessions.count(*w.orchestratorSessionId)) << w.id;
        }
    // Every schedule's last run is a chat, every run's schedule exists.
    std::set<std::string> schedules;
    for (const auto& s : h.schedules) {
        schedules.insert(s.id);
        if (s.lastRunSessionId) {
            EXPECT_TRUE(sessions.count(*s.lastRunSessionId)) << s.id;
        }
    }
    for (const auto& s : h.sessions)
        if (s.scheduleId) {
            EXPECT_TRUE(schedules.count(*s.scheduleId)) << s.id;
        }
    // The flag adds 0 or 1 for each schedule, so the sum is the number of failures not yet seen.
    // An archived schedule must also be switched off.
    int unseen = 0, archived = 0;
    for (const auto& s : h.schedules) {
        unseen += s.checkFailureUnseen;
        if (s.archivedAt) {
            ++archived;
            EXPECT_FALSE(s.settings.enabled);
        }
    }
    EXPECT_EQ(unseen, 1);
    EXPECT_EQ(archived, 1);
    EXPECT_EQ(h.attachments.at("attachment-screenshot"), S::orangePNG());
}

TEST(SampleData, JournalsAreNumberedASecondApartAndStableAcrossBuilds) {
    // Both builds must give equal journals, times included, which would fail if an entry took its
    // time from the clock.
    const HostSnapshot a = S::host(), b = S::host();
    EXPECT_EQ(a.journals, b.journals);
    for (const auto& [id, items] : a.journals) {
        ASSERT_FALSE(items.empty()) << id;
        for (std::size_t k = 0; k < items.size(); ++k) {
            // Numbers start at 1 but times start at the sample instant itself, so the third entry
            // has seq 3 and the time 1792000002000. The map key must equal the session id inside
            // each entry.
            EXPECT_EQ(items[k].seq, std::int64_t(k + 1)) << id;
            EXPECT_EQ(items[k].at, S::referenceInstant + std::int64_t(k) * 1000) << id;
            EXPECT_EQ(items[k].sessionId, id);
        }
    }
    EXPECT_EQ(a.journals.at(S::chatSessionId).size(), 16u);
    EXPECT_EQ(a.journals.at(S::workingSessionId).size(), 11u);
    EXPECT_EQ(a.journals.at(S::monitoringSessionId).size(), 9u);
    EXPECT_EQ(a.journals.at(S::workingRunId).size(), 4u);
    EXPECT_EQ(a.journals.at(S::friendSessionId).size(), 5u);
    // The run's prompt is its schedule's.
    const auto& prompt = std::get<mg_proto::domain::journal::UserPrompt>(a.journals.at(S::workingRunId).front().body);
    const auto& text = std::get<mg_proto::domain::prompt::Text>(prompt.content.front()).text;
    EXPECT_NE(text.find("test suite"), std::string::npos);

    // The monitoring chat's message is the sentence alone, with no table after it.
    const auto& said = std::get<mg_proto::domain::journal::Update>(a.journals.at(S::monitoringSessionId)[7].body).update;
    const auto saidText = mg_proto::json::to_text(said);
    // The closing quote is part of the searched text, so the match fails if anything follows the
    // last full stop.
    EXPECT_NE(saidText.find(R"("text":"The build and the tests are running in the background. I'll report back when they finish.")"),
              std::string::npos) << saidText;

    // The journal is built for the id passed in, so the same five entries can stand in another
    // chat.
    const auto f = S::friendJournal("other-chat");
    ASSERT_EQ(f.size(), 5u);
    for (const auto& item : f) EXPECT_EQ(item.sessionId, "other-chat");
}

TEST(SampleData, LongJournalsCycleTheirShapes) {
    // Each round adds six entries, and a count of 0 still gives one round. Twelve rounds give 12 *
    // 6 = 72 entries, the last one 71 seconds after the sample instant.
    EXPECT_EQ(S::longJournal("c", 1).size(), 6u);
    EXPECT_EQ(S::longJournal("c", 0).size(), 6u);
    const auto twelve = S::longJournal("c", 12);
    ASSERT_EQ(twelve.size(), 72u);
    EXPECT_EQ(twelve.back().seq, 72);
    EXPECT_EQ(twelve.back().at, 1792000071000);
}

TEST(SampleData, BusyHostsDealProjectsAndWorkspacesOut) {
    // The arguments are hosts, projects, workspaces and sessions per workspace; the first three
    // are totals over all hosts. Five workspaces split into 3 and 2, and with two sessions each
    // that makes 6 and 4 sessions.
    const auto hosts = S::busyHosts(2, 3, 5, 2);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].info.hostId, "local");
    EXPECT_EQ(hosts[1].info.hostId, "busy-host-1");
    ASSERT_EQ(hosts[0].workspaces.size(), 3u);
    EXPECT_EQ(hosts[0].projects.size(), 2u);
    EXPECT_EQ(hosts[0].sessions.size(), 6u);
    EXPECT_EQ(hosts[1].sessions.size(), 4u);
    for (const auto& w : hosts[0].workspaces) EXPECT_EQ(w.projectId, "busy-project-0");
    // Three of the five workspaces are main ones, as many as there are projects: two on the first
    // host and one on the second.
    EXPECT_TRUE(hosts[0].workspaces[0].isMain);
    EXPECT_TRUE(hosts[0].workspaces[1].isMain);
    EXPECT_FALSE(hosts[0].workspaces[2].isMain);
    EXPECT_TRUE(hosts[1].workspaces[0].isMain);
    EXPECT_FALSE(hosts[1].workspaces[1].isMain);
    EXPECT_EQ(hosts[1].workspaces[0].projectId, "busy-project-1");
    EXPECT_TRUE(S::busyHosts(0, 3, 5, 2).empty());
    // Sessions hang on workspaces, so without a workspace there are none, even with three asked
    // for per workspace.
    EXPECT_EQ(S::busyHosts(1, 2, 0, 3).front().sessions.size(), 0u);
    const auto again = S::busyHosts(2, 3, 5, 2);
    EXPECT_EQ(again[1].sessions, hosts[1].sessions);
}

TEST(SampleData, FurtherHostsChangeCopiesOnly) {
    const auto archived = S::archivedChatsHost();
    ASSERT_EQ(archived.sessions.size(), 18u);
    int count = 0;
    // The three archived chats come on top of the 15 of the main host, which gives 18. The main
    // host is built again afterwards to show that it did not gain them.
    for (const auto& s : archived.sessions) count += s.archived;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(S::host().sessions.size(), 15u);

    const auto remote = S::remoteHost(), pinned = S::pinnedRemoteHost();
    EXPECT_EQ(remote.projects.size(), 1u);
    EXPECT_EQ(remote.workspaces.size(), 2u);
    EXPECT_EQ(remote.sessions.size(), 2u);
    EXPECT_EQ(pinned.projects.size(), 4u);
    EXPECT_EQ(pinned.workspaces.size(), 6u);
    EXPECT_EQ(pinned.sessions.size(), 3u);

    int withRequest = 0;
    for (const auto& w : S::pullRequestHost().workspaces) withRequest += w.pullRequest.has_value();
    EXPECT_EQ(withRequest, 5);
    EXPECT_EQ(S::folderedHost().folders.size(), 4u);
    EXPECT_EQ(S::remoteDirectory().entries.size(), 5u);
}

} } // namespace

namespace { namespace MG_UNITY_ID {

TEST(SampleData, PanelsUseEveryNodeKindAndTheirEventsNameRealNodes) {
    const auto panels = mgkit::SampleData::panels();
    ASSERT_EQ(panels.size(), 5u);
    const auto& questions = panels.front();
    const auto& root = std::get<mg_proto::panel::PanelNode::Column>(questions.body.value);
    EXPECT_EQ(root.children.size(), 11u);
    EXPECT_TRUE(panels[1].pinned);
    ASSERT_TRUE(panels[1].glanceSummary);
    // The progress is a fraction from 0 to 1, here 34 / 120, about 0.283. It is compared with a
    // tolerance because it is a floating-point division.
    EXPECT_NEAR(*panels[1].glanceSummary->progress, 34.0 / 120.0, 1e-9);

    // Every node kind appears somewhere.
    std::set<std::size_t> kinds;
    // The walk calls itself for nested nodes, which a lambda held in an auto variable could not do
    // by name, hence std::function. It records the variant index of each node it meets.
    std::function<void(const mg_proto::panel::PanelNode&)> walk = [&](const mg_proto::panel::PanelNode& n) {
        kinds.insert(n.value.index());
        std::visit(
            [&](const auto& v) {
                // The requires tests pick the node kinds that have children or items at compile
                // time, so a new container kind is followed without a change here if it uses one
                // of these member names.
                if constexpr (requires { v.children; })
                    for (const auto& c : v.children) walk(c);
                if constexpr (requires { v.items; })
                    for (const auto& item : v.items)
                        for (const auto& a : item.actions) walk(a);
            },
            n.value);
    };
    for (const auto& p : panels) walk(p.body);
    // The set holds distinct indexes, so it reaches the size of the variant only when each
    // alternative was met. A new node kind fails here until a sample panel uses it.
    EXPECT_EQ(kinds.size(), std::variant_size_v<mg_proto::panel::PanelNode::Variant>);

    // The questions' list and answer section hold what the sample gives and nothing more: one
    // action on the decided question, two fields and the buttons' row in the section.
    namespace pn = mg_proto::panel;
    // The list and the answer section are found by their position in the root column, so these
    // indexes have to follow when a node is inserted before them.
    const auto& list = std::get<pn::PanelNode::List>(root.children[2].value);
    ASSERT_EQ(list.items.size(), 4u);
    ASSERT_EQ(list.items[1].actions.size(), 1u);
    EXPECT_EQ(std::get<pn::PanelNode::Button>(list.items[1].actions[0].value).id, "q2-reopen");
    for (std::size_t i : {0u, 2u, 3u}) EXPECT_TRUE(list.items[i].actions.empty()) << i;
    const auto& answer = std::get<pn::PanelNode::Section>(root.children[3].value);
    ASSERT_EQ(answer.children.size(), 3u);
    EXPECT_EQ(std::get<pn::PanelNode::Row>(answer.children[2].value).children.size(), 3u);

    for (const auto& e : mgkit::SampleData::panelEvents()) EXPECT_EQ(e.panelId, mgkit::SampleData::panelId);
    EXPECT_EQ(mgkit::SampleData::host().panels.size(), 5u);
}

} } // namespace

namespace { namespace MG_UNITY_ID {

TEST(SampleData, FeatureJournalsTakeTheCallersChat) {
    namespace S = mgkit::SampleData;
    EXPECT_EQ(S::tableJournal("t").size(), 3u);
    EXPECT_EQ(S::mediaJournal("t").size(), 6u);
    EXPECT_EQ(S::mentionJournal("t").size(), 3u);
    const auto mg = S::mgJournal("t");
    ASSERT_EQ(mg.size(), 13u);
    for (const auto& item : mg) EXPECT_EQ(item.sessionId, "t");
    // The send names the reconnect chat; the waiting call has no output and so no content.
    const auto& send = std::get<mg_proto::domain::journal::Update>(mg[9].body).update;
    EXPECT_EQ(send.find("title")->as_string(), "mg chat send " + S::chatSessionId + " \"Please post the relay test output.\"");
    // This is the last of the 13 entries. A null result from find means the key is absent, which
    // differs from a key with empty content.
    const auto& wait = std::get<mg_proto::domain::journal::Update>(mg[12].body).update;
    EXPECT_EQ(wait.find("content"), nullptr);
    EXPECT_EQ(wait.find("status")->as_string(), "in_progress");
    EXPECT_EQ(S::friendProjects().size(), 2u);
}

} } // namespace

namespace { namespace MG_UNITY_ID {

TEST(SampleData, UploadsShowEachStateWithoutWritingTheBigVideo) {
    namespace S = mgkit::SampleData;
    using State = mgkit::AttachmentUpload::State;
    auto list = S::uploads();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->state(), State::finished);
    ASSERT_TRUE(list[0]->attachment());
    EXPECT_EQ(list[0]->attachment()->size, std::uint64_t(S::orangePNG().size()));
    EXPECT_EQ(list[1]->size(), 734'003'200u);
    // Whole-number division drops the fraction, so the check accepts 40 percent up to just under
    // 41. Multiplying first keeps the quotient from becoming 0.
    EXPECT_EQ(list[1]->stored() * 100 / list[1]->size(), 40u);
    EXPECT_EQ(list[1]->state(), State::uploading);
    EXPECT_EQ(list[2]->state(), State::failed);
    // Sparse: the video takes far less room on disk than its size.
    struct stat st {};
    ASSERT_EQ(::stat(list[1]->filePath().toLocal8Bit().constData(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the block size of the file system. The limit of
    // 1000000 bytes leaves room for a little real data, yet is far below the 734003200 of the full
    // size.
    EXPECT_LT(std::uint64_t(st.st_blocks) * 512, 1'000'000u);
    // The folder is noted and the file measured before the uploads end, since ending them removes
    // the folder.
    const QString folder = QFileInfo(list[1]->filePath()).path();
    for (auto& u : list) u->end();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Two uploads with the same arguments still get different attachment ids, so both can be used
    // side by side.
    auto a = S::finishedUpload("x", "a.txt"), b = S::finishedUpload("x", "a.txt");
    EXPECT_NE(a->attachment()->id, b->attachment()->id);
    a->end();
    b->end();
    for (const auto& hit : S::chatSearchHits()) EXPECT_NE(hit.snippet.find(S::searchQuery), std::string::npos);
    EXPECT_EQ(S::otherDeviceDraft().author, "iphone");
    EXPECT_EQ(S::liveActivityGlances().size(), 2u);
}

} } // namespace
