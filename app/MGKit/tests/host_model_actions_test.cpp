// The host model's request methods for paging, panels, inbox, schedules, reads, terminals and host
// settings, against a fake host where the reply is the case under test: endless paging, bad
// chunks, null replies, and exactly what goes out on the wire.
#include <QDir>
#include <QTemporaryDir>

#include "host_model_fake_host.hpp"
#include "MGKit/Chat/AttachmentUpload.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;

// The time is ten times the seq, so item(7) is at 70, and the session is fixed to "c": pages built
// from this belong to that chat.
JournalItem item(std::int64_t seq) {
    return JournalItem{"c", seq, seq * 10, mg_proto::domain::journal::TurnEnded{"end_turn"}};
}

// Reduces a journal to its sequence numbers, so that one comparison shows order, gaps and repeats
// together.
std::vector<std::int64_t> seqs(const std::vector<JournalItem>& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items) out.push_back(i.seq);
    return out;
}

// Builds a journal page reply as the host would send it. The three parts are independent on
// purpose: a subagent item may be older than the first plain item or repeat one, and hasEarlier
// may be true on a page with no items at all.
std::string page(std::vector<std::int64_t> items, bool hasEarlier, std::vector<std::int64_t> subagents = {}) {
    JournalPage p;
    for (auto s : items) p.items.push_back(item(s));
    for (auto s : subagents) p.subagents.push_back(item(s));
    p.hasEarlier = hasEarlier;
    return encodeRecordText(p);
}

// The data, the end mark and the size are passed through as given, with nothing checked here, so a
// case can make them contradict each other, such as five bytes under a named size of nine.
std::string chunk(const std::string& base64, bool eof, std::uint64_t size) {
    return json::to_text(encodeRecord(AttachmentChunk{base64, eof, size}));
}

// A model on a fake host whose replies are canned per method. A test fills `results` first, calls
// connect(), then reads `requests` to see what the model sent.
struct Actions : FakeHostModel {
    // Holds what came in since the last clear. connect() empties it at its end, so counts leave
    // out the requests the model makes while connecting.
    std::vector<FakeHost::Request> requests;
    std::map<std::string, std::vector<std::string>> queued; // replies taken in turn, before `results`
    std::unique_ptr<HostModel> m;

    // hostInfo is answered with null, which leaves the model connected without any info held. The
    // test of the update requests depends on that state.
    Actions() {
        results["hostInfo"] = "null";
        host.onRequest = [this](FakeHost::Peer& p, const FakeHost::Request& r) {
            methods.push_back(r.method);
            requests.push_back(r);
            // A queued reply is used up once, and a drained queue falls through to `results` and
            // then to null. One queued error therefore makes the first inboxRemove fail and the
            // next one succeed.
            if (auto q = queued.find(r.method); q != queued.end() && !q->second.empty()) {
                // Copied before the erase, which would destroy the string that a reference pointed
                // to.
                auto text = q->second.front();
                q->second.erase(q->second.begin());
                // The prefix turns the reply into an error message. substr(6) drops the six
                // characters of "error:", and the rest goes into the JSON text unescaped, so it
                // must hold no quotes or backslashes.
                if (text.starts_with("error:"))
                    p.sendMessage(R"({"type":"error","id":)" + std::to_string(r.id) + R"(,"message":")" + text.substr(6) + "\"}");
                else
                    p.reply(r.id, text);
                return;
            }
            auto it = results.find(r.method);
            // A method without a canned reply is still answered, with null, so a request made by
            // accident shows up in the counts instead of leaving its caller waiting.
            p.reply(r.id, it == results.end() ? "null" : it->second);
        };
    }

    // Call this after filling the `results` that are read at connection time, such as
    // schedulesList or inboxList. The ASSERT leaves only this function when it fails, not the test
    // that called it.
    void connect() {
        m = std::make_unique<HostModel>(record(), mg_crypto::KeyPair::generate(), "t");
        // The timings are set before start(), and are short so that a dropped connection is
        // retried within the time a test waits.
        HostModelTimings t;
        t.retry = 20ms;
        t.uploadWait = 10ms;
        m->setTimings(t);
        m->start();
        ASSERT_TRUE(spinUntil([&] { return m->isConnected(); }));
        requests.clear();
    }
    // Searches from the newest request back. The reference points into `requests`, so it must not
    // be used after another request may have arrived, since a push can move the elements.
    const FakeHost::Request& last(const std::string& method) {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == method) return *it;
        // Gives the failing path something valid to return: the failure is recorded and the caller
        // goes on with an empty request.
        static FakeHost::Request none{};
        ADD_FAILURE() << "no " << method;
        return none;
    }
    // The result is compared as text, so an expectation fixes the order of the keys and the
    // presence of nulls as well as the values.
    std::string params(const std::string& method) { return json::to_text(last(method).params); }
    int count(const std::string& method) {
        return int(std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.method == method; }));
    }
    // Runs before the members and the base with its host are destroyed, so the model stops while
    // what the request handler captured still exists. `m` is null in a test that never called
    // connect().
    ~Actions() override {
        if (m) m->stop();
    }
};

// Starting from 7 and 8, the first round brings 5 and 6 with the subagent item 2, and the second
// brings 2 to 4. Item 3 is then held and the loop ends.
TEST_F(Actions, EarlierPagesExtendTheJournalBackwardsUntilTheItemIsHeld) {
    connect();
    m->setJournal(JournalPage{{item(7), item(8)}, true, {}}, "c");
    EXPECT_FALSE(m->holdsJournal("c", 3));
    EXPECT_TRUE(m->holdsJournal("c", 7));
    // The subagent item 2 repeats in the next page, and 6 is in the held part's page twice.
    queued["sessionJournal"] = {page({5, 6}, true, {2}), page({2, 3, 4}, false)};
    await(m->loadJournal("c", 3));
    EXPECT_EQ(count("sessionJournal"), 2);
    // The second request asks before 5, not before 2: a subagent item that came along does not
    // move the journal's start. Otherwise 3 and 4 would be skipped.
    EXPECT_EQ(params("sessionJournal"), R"({"sessionId":"c","beforeSeq":5})");
    EXPECT_EQ(seqs(m->journals().at("c")), (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(m->journalStarts().at("c"), 2);
    EXPECT_FALSE(m->journalsWithEarlier().contains("c"));
    // Once nothing earlier exists, every number counts as held, even 0, which lies before the
    // start at 2. Without this a caller would go on asking for items that do not exist.
    EXPECT_TRUE(m->holdsJournal("c", 0));

    // Nothing earlier: no request at all.
    await(m->loadEarlierJournal("c"));
    await(m->loadJournal("c", 1));
    EXPECT_EQ(count("sessionJournal"), 2);
}

// The host's word that there is more is not enough to go on. A round that leaves the start at 50
// ends the loop, which would otherwise repeat the same request for ever.
TEST_F(Actions, PagingStopsWhenARoundBringsNothingEarlier) {
    connect();
    m->setJournal(JournalPage{{item(50)}, true, {}}, "c");
    results["sessionJournal"] = page({}, true); // forever "there is more", never an item
    await(m->loadJournal("c", 1));
    EXPECT_EQ(count("sessionJournal"), 1);
    EXPECT_EQ(m->journalStarts().at("c"), 50);
    // The mark stays, because the host did say there is more; a later call may still ask again.
    EXPECT_TRUE(m->journalsWithEarlier().contains("c"));

    // A failed round is thrown and keeps what was held.
    queued["sessionJournal"] = {"error:the journal is gone"};
    EXPECT_EQ(failureOf(m->loadEarlierJournal("c")), "the journal is gone");
    EXPECT_EQ(seqs(m->journals().at("c")), std::vector<std::int64_t>{50});
}

// Follows each action's reply into the held tables: a returned record is stored, a null reply to a
// removal acts on the inbox but not on panels, and an error changes nothing.
TEST_F(Actions, PanelAndInboxActionsChangeOnlyWhatTheReplyCarries) {
    AgentPanel returned;
    returned.id = "p2";
    // The reply names p2 while the action is on p1, so the checks can tell which of the two ids
    // the panel is stored under.
    results["panelAct"] = encodeRecordText(returned);
    results["panelEventDiscard"] = encodeRecordText(returned);
    InboxMessage msg;
    msg.id = "m1";
    msg.read = false;
    results["inboxList"] = "[" + encodeRecordText(msg) + "]";
    connect();

    await(m->act("p1", "button", json::Value(true)));
    EXPECT_EQ(params("panelAct"), R"({"panelId":"p1","nodeId":"button","value":true})");
    EXPECT_TRUE(m->panels().contains("p2")); // under the id the host returned
    EXPECT_FALSE(m->panels().contains("p1"));

    int inboxSignals = 0;
    // Connected after the model has loaded its inbox, so the count covers only the changes made
    // below.
    QObject::connect(m.get(), &HostModel::inboxChanged, [&] { ++inboxSignals; });
    await(m->setInboxRead("m1", true));
    EXPECT_EQ(methods.back(), "inboxMarkRead");
    EXPECT_TRUE(m->inbox().at("m1").read);
    await(m->setInboxRead("m1", false));
    EXPECT_EQ(methods.back(), "inboxMarkUnread");
    EXPECT_FALSE(m->inbox().at("m1").read);
    EXPECT_EQ(inboxSignals, 2);
    await(m->setInboxRead("gone", true)); // not held: nothing changes
    EXPECT_EQ(inboxSignals, 2);

    // Only the first removal meets this error. The second gets the default null reply, and then
    // the message goes.
    queued["inboxRemove"] = {"error:no such message"};
    EXPECT_EQ(failureOf(m->removeInboxMessage("m1")), "no such message");
    EXPECT_TRUE(m->inbox().contains("m1"));
    await(m->removeInboxMessage("m1"));
    EXPECT_FALSE(m->inbox().contains("m1"));

    await(m->removePanel("p2")); // the panel leaves with the host's event, not the reply
    EXPECT_TRUE(m->panels().contains("p2"));
    // Of the whole event only the panel and node ids are sent, p9 and n3. No panel p9 is held, and
    // the request goes out all the same.
    await(m->discardPanelEvent(PanelEvent{"p9", "t", "n3", "l", {}, json::Value(), 0}));
    EXPECT_EQ(params("panelEventDiscard"), R"({"panelId":"p9","nodeId":"n3"})");
}

// Both answers are worked out from records loaded at connection time, so the lists are filled
// before connect().
TEST_F(Actions, QueuedPanelEventsAndAnAgentsOptionsComeFromTheHeldRecords) {
    // Each panel carries one event whose node is named after the panel, so the list of nodes shows
    // the order the panels were taken in.
    auto panel = [](std::string id, std::string owner, std::int64_t at, std::string node) {
        AgentPanel p;
        p.id = std::move(id);
        p.ownerSessionId = std::move(owner);
        p.createdAt = at;
        p.pendingEvents.push_back(PanelEvent{p.id, "t", std::move(node), "l", {}, json::Value(), 0});
        return encodeRecordText(p);
    };
    // The expected order is by creation time, then by id: z at 1, then a and b, both at 5. b is
    // sent before a so that arrival order cannot give the right answer, and o belongs to another
    // chat.
    results["panelsList"] = "[" + panel("b", "c", 5, "b1") + "," + panel("a", "c", 5, "a1") + "," +
                            panel("z", "c", 1, "z1") + "," + panel("o", "other", 0, "o1") + "]";
    auto session = [](std::string id, std::int64_t at, bool options) {
        auto s = chat(std::move(id), AgentActivity::Idle);
        s.createdAt = at;
        // The value is "m" plus the creation time, so the chat that an option came from can be
        // read off the result: m2 means s2.
        if (options) s.configOptions.push_back(ConfigOption{"model", "Model", std::nullopt, "m" + std::to_string(at), {}});
        return encodeRecordText(s);
    };
    results["sessionsList"] = "[" + session("s1", 1, true) + "," + session("s2", 2, true) + "," + session("s3", 3, false) + "]";
    connect();

    std::vector<std::string> nodes;
    for (const auto& e : m->pendingPanelEvents("c")) nodes.push_back(e.nodeId);
    EXPECT_EQ(nodes, (std::vector<std::string>{"z1", "a1", "b1"}));
    EXPECT_TRUE(m->pendingPanelEvents("nobody").empty());
    auto options = m->configOptions("claude");
    ASSERT_EQ(options.size(), 1u); // the newest chat with options, not the newer one without
    EXPECT_NE(encodeRecordText(options[0]).find("m2"), std::string::npos);
    EXPECT_TRUE(m->configOptions("codex").empty());
    EXPECT_FALSE(m->hasActiveAgents());
}

// An update sends the complete settings, so fields other than the changed one are given values
// here, such as 7 kept runs; one that was dropped on the way would fail the comparison.
TEST_F(Actions, ScheduleActionsSendTheWholeSettingsAndStoreTheReply) {
    Schedule s;
    s.id = "s1";
    s.settings.name = "nightly";
    s.settings.projectId = "p";
    s.settings.agentId = "claude";
    s.settings.keepRuns = 7;
    results["schedulesList"] = "[" + encodeRecordText(s) + "]";
    auto enabled = s;
    enabled.settings.enabled = true;
    results["scheduleUpdate"] = encodeRecordText(enabled);
    auto archived = s;
    archived.archivedAt = 99;
    results["scheduleArchive"] = encodeRecordText(archived);
    results["scheduleCheckTest"] = R"({"exitCode":0,"timedOut":false,"stdout":"ok","stderr":""})";
    connect();

    await(m->setScheduleEnabled("s1", true));
    // Built from the original settings with one field changed, not from the canned reply, so this
    // checks what the model composed by itself.
    auto expected = s.settings;
    expected.enabled = true;
    // Compared as records: the wire's key order is the writer's, not the one of a parsed value.
    const auto& sent = last("scheduleUpdate").params;
    ASSERT_TRUE(sent.find("settings"));
    EXPECT_EQ(decodeRecord<ScheduleSettings>(*sent.find("settings")), expected);
    EXPECT_EQ(json::to_text(*sent.find("scheduleId")), "\"s1\"");
    EXPECT_TRUE(m->schedules().at("s1").settings.enabled);

    await(m->archiveSchedule("s1"));
    EXPECT_EQ(m->schedules().at("s1").archivedAt, 99);
    await(m->deleteSchedule("s1"));
    EXPECT_TRUE(m->schedules().contains("s1")); // until the host's event

    const auto sessionsBefore = m->sessions();
    // The default null reply means that no run was started: the result is empty and the chats stay
    // as they were.
    auto run = await(m->runScheduleNow("s1", true));
    EXPECT_FALSE(run);
    EXPECT_EQ(params("scheduleRunNow"), R"({"scheduleId":"s1","skipCheck":true})");
    EXPECT_EQ(m->sessions(), sessionsBefore);

    auto report = await(m->testScheduleCheck(std::nullopt, s.settings));
    EXPECT_EQ(report.stdout_, "ok");
    // With no schedule given, its id is still sent, as an explicit null in the first place of the
    // parameters.
    EXPECT_TRUE(last("scheduleCheckTest").params.as_object().front().value.is_null());
}

// A file is read chunk by chunk, and each kind of bad reply ends the read with its own message
// instead of returning partial data.
TEST_F(Actions, ChunkedReadsRefuseBadChunks) {
    const std::string hello = QByteArray("hello").toBase64().toStdString();
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::string failure; // empty: the read succeeds with "hello"
    };
    // In the two-chunk case the first part holds three bytes and the second two. In the last case
    // five bytes arrive under a named size of nine, which shows only when the end is reached.
    const std::vector<Case> cases{
        {"one chunk", {chunk(hello, true, 5)}, ""},
        {"two chunks", {chunk("aGVs", false, 5), chunk("bG8=", true, 5)}, ""},
        {"bad base64", {chunk("@@@", true, 3)}, "The host sent data that does not read."},
        {"an empty chunk that is not the last", {chunk("", false, 5)}, "The host sent a part with no data."},
        {"fewer bytes than named", {chunk(hello, true, 9)}, "The host sent fewer or more bytes than it named."},
    };
    connect();
    for (const auto& c : cases) {
        // Cleared for each case, and the queue is assigned rather than appended to, so a reply
        // that an earlier failure left unread cannot reach the next case.
        requests.clear();
        queued["fileRead"] = c.replies;
        if (c.failure.empty()) {
            EXPECT_EQ(await(m->readFile("w", "a.txt")), QByteArray("hello")) << c.name;
            // Looks at the last request sent: offset 0 when one reply was enough, offset 3 when
            // the second of two was asked for. The length stays 1048576 in both.
            EXPECT_EQ(params("fileRead"),
                      R"({"workspaceId":"w","path":"a.txt","offset":)" + std::to_string(c.replies.size() == 1 ? 0 : 3) +
                          R"(,"length":1048576})") << c.name;
        } else {
            EXPECT_EQ(failureOf(m->readFile("w", "a.txt")), c.failure) << c.name;
        }
    }
    // Attachments are cached after the first read; a bad id is never saved outside the folder.
    queued["attachmentRead"] = {chunk(hello, true, 5)};
    EXPECT_EQ(await(m->attachmentData("a1")), QByteArray("hello"));
    EXPECT_EQ(await(m->attachmentData("a1")), QByteArray("hello"));
    EXPECT_EQ(count("attachmentRead"), 1);
    EXPECT_EQ(failureOf(m->saveAttachment("../../etc", "x", QDir::tempPath())), "The attachment's id is not valid.");
}

TEST_F(Actions, SavingAnAttachmentWritesOneFileUnderTheMediaFolder) {
    connect();
    QTemporaryDir media;
    const std::string id = "0b8f2f4e-5f7c-4a55-9a57-1a2b3c4d5e6f";
    const std::string hello = QByteArray("hello").toBase64().toStdString();
    queued["attachmentRead"] = {chunk(hello, true, 5)};
    // Both saves wait for one download; the name loses its folders.
    auto first = m->saveAttachment(id, "../../evil/report.pdf", media.path());
    auto second = m->saveAttachment(id, "../../evil/report.pdf", media.path());
    auto a = await(std::move(first));
    auto b = await(std::move(second));
    EXPECT_EQ(a, b);
    // The file lies in a folder named by the attachment's id, so equal names from different
    // attachments do not meet.
    EXPECT_EQ(a, QDir(media.path()).filePath(QString::fromStdString(id) + "/report.pdf"));
    EXPECT_EQ(count("attachmentRead"), 1);
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("hello"));

    // A failed download leaves neither the destination nor a partial file; the next save reads again.
    queued["attachmentRead"] = {chunk("aGVs", false, 5), "error:lost"};
    EXPECT_EQ(failureOf(m->saveAttachment(id, "other.bin", media.path())), "lost");
    EXPECT_FALSE(QFileInfo::exists(QDir(media.path()).filePath(QString::fromStdString(id) + "/other.bin")));
    EXPECT_FALSE(QFileInfo::exists(QDir(media.path()).filePath(QString::fromStdString(id) + "/other.bin.part")));
    queued["attachmentRead"] = {chunk(hello, true, 5)};
    QFile again(await(m->saveAttachment(id, "other.bin", media.path())));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("hello"));
}

// The model is connected, but hostInfo was answered with null. The update requests then fail with
// the closed-connection message and send nothing, which the zero sum below shows.
TEST_F(Actions, HostSettingsKeepTheSentValueOnANullReplyAndUpdatesNeedTheHostInfo) {
    connect();
    EXPECT_EQ(failureOf(m->checkForUpdate()), "The connection closed.");
    EXPECT_EQ(failureOf(m->installUpdate(true)), "The connection closed.");
    EXPECT_EQ(count("hostUpdateCheck") + count("hostUpdateInstall"), 0);

    HostSettings settings;
    settings.maxAwakeAgents = 3;
    await(m->setHostSettings(settings)); // the fake answers null
    ASSERT_TRUE(m->hostSettings());
    EXPECT_EQ(*m->hostSettings(), settings);
    ASSERT_TRUE(last("hostSettingsSet").params.find("settings"));
    EXPECT_EQ(decodeRecord<HostSettings>(*last("hostSettingsSet").params.find("settings")), settings);

    // A null reply keeps the value that was sent, so control is on. The failed switch-off below
    // must leave it on rather than keep the value it tried to send.
    await(m->setBrowserControl(true));
    ASSERT_TRUE(m->browserControl());
    EXPECT_TRUE(m->browserControl()->enabled);
    queued["browserControlSet"] = {"error:no browser"};
    EXPECT_EQ(failureOf(m->setBrowserControl(false)), "no browser");
    EXPECT_TRUE(m->browserControl()->enabled);

    queued["pairingCreate"] = {R"({"token":"t","expiresAt":5,"url":"mossygecko://pair"})"};
    auto invite = await(m->createInvite());
    EXPECT_EQ(invite.token, "t");
    EXPECT_FALSE(last("pairingCreate").params.is_object()); // no parameter object at all

    // The play mode travels as a word in one method's parameters, while an editor action picks the
    // method itself: quit becomes unityQuit.
    await(m->setUnityPlayMode(UnityPlayMode::Paused, "w"));
    EXPECT_EQ(params("unitySetPlayMode"), R"({"workspaceId":"w","playMode":"paused"})");
    await(m->performUnityEditorAction(UnityEditorAction::quit, "w"));
    EXPECT_EQ(methods.back(), "unityQuit");
}

// A terminal has one viewer at a time, and the newest replaces the one before. Detaching counts
// only when it comes from the current viewer, so a late detach by an old view cannot cut off the
// new one.
TEST_F(Actions, TerminalsDetachOnlyForTheirOwnViewer) {
    TerminalInfo t;
    t.id = 4;
    results["terminalCreate"] = encodeRecordText(t);
    connect();
    auto made = await(m->createTerminal(std::nullopt, 80, 24));
    EXPECT_TRUE(m->terminals().contains(made.id));
    // Options that are not given are written as nulls rather than left out.
    EXPECT_EQ(params("terminalCreate"),
              R"({"workspaceId":null,"drivenBy":null,"title":null,"cwd":null,"cols":80,"rows":24})");

    // The two must compare unequal though both are built by default; the whole check rests on
    // telling them apart.
    TerminalViewer first, second;
    m->showTerminal(4, first);
    m->showTerminal(4, second);
    m->detachTerminal(4, first); // replaced: sends nothing
    // Waits a while, because a request that should not come can only be looked for after it had
    // time to arrive.
    spinFor(50ms);
    EXPECT_EQ(count("terminalDetach"), 0);
    EXPECT_EQ(m->terminalViewer(4), second);
    m->detachTerminal(4, second);
    ASSERT_TRUE(spinUntil([&] { return count("terminalDetach") == 1; }));
    EXPECT_FALSE(m->terminalViewer(4));
}

// Adds real files to send and a record of the upload frames, each with the number of the
// connection it came on.
struct Uploads : Actions {
    QTemporaryDir dir;
    std::vector<std::pair<int, UploadFrame>> frames; // with the connection they came on

    // The name comes from the size, so two calls with the same size write the same file. The data
    // is flushed when the QFile is destroyed on return.
    QString file(int size) {
        auto path = dir.filePath("f" + QString::number(size));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'u'));
        return path;
    }
    static std::string attachment(std::uint64_t size) {
        Attachment a;
        a.id = "a1";
        a.name = "f";
        a.mimeType = "video/mp4";
        a.size = size;
        return encodeRecordText(a);
    }
};

// The first frame is acknowledged up to 262144 and the next closes the socket. On the second
// connection the host reports the same 262144, and the upload goes on from there to 1048576.
TEST_F(Uploads, ALostConnectionResumesFromTheCountTheHostHolds) {
    const int size = 1024 * 1024;
    results["attachmentCreate"] = attachment(size);
    results["attachmentReceived"] = "262144";
    host.onUpload = [&](FakeHost::Peer& p, const UploadFrame& f) {
        // Recorded before it is answered, so the frame that closes the connection is in the list
        // too.
        frames.emplace_back(host.connections(), f);
        if (host.connections() == 1 && f.offset == 0) {
            p.sendUpload(UploadFrame{UploadFrame::Op::Ack, f.attachmentId, 262144, {}});
        } else if (host.connections() == 1) {
            p.socket->close(); // gone before the second acknowledgement
        } else {
            // An acknowledgement names the total held so far, offset plus payload, not the size of
            // this frame.
            p.sendUpload(UploadFrame{UploadFrame::Op::Ack, f.attachmentId, f.offset + std::uint64_t(f.payload.size()), {}});
        }
    };
    connect();
    auto upload = std::make_shared<AttachmentUpload>(file(size), "f", "video/mp4", size);
    upload->setVideoSize(mg_proto::domain::MediaSize{640, 480}); // measured already: not again
    m->startUpload(upload, std::nullopt);
    auto a = await(upload->finished());
    EXPECT_EQ(a.id, "a1");
    // The requests of both connections are counted together: the attachment is created once, and
    // the reconnect asks only how much of it arrived.
    EXPECT_EQ(count("attachmentCreate"), 1);
    EXPECT_EQ(count("attachmentReceived"), 1);
    EXPECT_EQ(params("attachmentCreate"),
              R"({"sessionId":null,"name":"f","mimeType":"video/mp4","size":1048576,"videoSize":{"width":640,"height":480}})");
    // Finds the first frame of the second connection. Its offset must be the host's count;
    // starting again at 0 would send the first quarter twice.
    auto firstOnSecond = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.first == 2; });
    ASSERT_NE(firstOnSecond, frames.end());
    EXPECT_EQ(firstOnSecond->second.offset, 262144u);
    EXPECT_EQ(upload->stored(), std::uint64_t(size));
    EXPECT_FALSE(m->cachedAttachmentData("a1")); // no bytes kept in memory
}

TEST_F(Uploads, ACancelledUploadDeletesItsAttachmentOnceAndAHostErrorFailsIt) {
    results["attachmentCreate"] = attachment(600000);
    connect();
    auto upload = std::make_shared<AttachmentUpload>(file(600000), "f", "text/plain", 600000);
    m->startUpload(upload, std::string("chat-1"));
    // The cancel waits until the attachment exists on the host, since the delete request needs its
    // id.
    ASSERT_TRUE(spinUntil([&] { return upload->attachment().has_value(); }));
    m->cancelUpload(upload);
    EXPECT_EQ(failureOf(upload->finished()), "The upload was cancelled.");
    ASSERT_TRUE(spinUntil([&] { return count("attachmentDelete") == 1; }));
    EXPECT_EQ(params("attachmentDelete"), R"({"attachmentId":"a1"})");
    EXPECT_EQ(last("attachmentCreate").params.as_object().front().value.as_string(), "chat-1");
    EXPECT_NE(upload->state(), AttachmentUpload::State::finished);

    // A null reply holds no attachment and counts as a failure just like an error reply. Both end
    // this one upload and leave the connection standing.
    for (auto reply : {std::string("null"), std::string("error:disk full")}) {
        queued["attachmentCreate"] = {reply};
        auto failing = std::make_shared<AttachmentUpload>(file(10), "f", "text/plain", 10);
        m->startUpload(failing, std::nullopt);
        EXPECT_FALSE(failureOf(failing->finished()).empty()) << reply;
        EXPECT_EQ(failing->state(), AttachmentUpload::State::failed) << reply;
        EXPECT_TRUE(m->isConnected());
    }
    // Still the one from the cancelled upload: where no attachment was created there is none to
    // delete.
    EXPECT_EQ(count("attachmentDelete"), 1);
}

// The model here is never started. Requests must fail at once with the closed-connection message
// instead of waiting for a connection.
TEST_F(Actions, EveryRequestFailsClosedWithoutAConnection) {
    HostModel off(record(), mg_crypto::KeyPair::generate(), "t");
    int typing = 0;
    off.onTyping = [&] { ++typing; };
    const std::string closed = "The connection closed.";
    EXPECT_EQ(failureOf(off.archiveSession("c")), closed);
    EXPECT_EQ(failureOf(off.setPanelPinned(true, "p")), closed);
    EXPECT_EQ(failureOf(off.createSchedule({})), closed);
    EXPECT_EQ(failureOf(off.searchChats("q", 0, 10)), closed);
    EXPECT_EQ(failureOf(off.readFile("w", "f")), closed);
    EXPECT_EQ(failureOf(off.shutdownDaemon()), closed);
    EXPECT_EQ(failureOf(off.createInvite()), closed);
    await(off.loadCommands("c")); // quietly
    // This one throws straight from the call, so there is no result to await. The typing callback
    // has run by then, as the count of 1 shows.
    EXPECT_THROW(off.sendTerminalInput(1, "x"), HostConnectionError);
    EXPECT_EQ(typing, 1); // typing is noted first
    TerminalViewer v;
    off.showTerminal(1, v);
    // Unlike a detach over a connection, this one leaves the viewer in place.
    off.detachTerminal(1, v);
    EXPECT_EQ(off.terminalViewer(1), v); // kept without a connection
}

} } // namespace
} // namespace mgkit::testing
