// The host model against a host that tries to take the app's memory or leave a person waiting:
// reads that run past what the host named or past the app's own bound, a file that grows while
// it is read, events it sends while a reply is held back, gaps in
// a journal, a host that answers pings but no request, a dial that is stopped halfway.
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTemporaryDir>
#include <QUuid>

#include "host_model_fake_host.hpp"
#include "MGKit/Client/Clock.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

std::string chunkText(const QByteArray& bytes, bool eof, std::uint64_t size) {
    return R"({"data":")" + bytes.toBase64().toStdString() + R"(","eof":)" + (eof ? "true" : "false") +
           R"(,"size":)" + std::to_string(size) + "}";
}

// Every reason the model gives for being disconnected, in order.
std::shared_ptr<std::vector<QString>> disconnectReasons(HostModel& m) {
    auto out = std::make_shared<std::vector<QString>>();
    QObject::connect(&m, &HostModel::stateChanged, &m, [&m, out] {
        if (m.state().kind == ConnectionState::Case::disconnected) out->push_back(m.state().reason);
    });
    return out;
}

bool socketOpen(const FakeHost::Peer& p) { return p.socket->state() == QAbstractSocket::ConnectedState; }

int countOf(const std::vector<std::string>& methods, const std::string& method) {
    return int(std::count(methods.begin(), methods.end(), method));
}

TEST_F(FakeHostModel, AReadThatRunsPastWhatTheHostNamedEndsWithNothingKept) {
    constexpr std::uint64_t mib = 1024 * 1024;
    struct Case {
        const char* name;
        std::uint64_t chunk; // bytes in every chunk, none of them the last
        std::uint64_t size;  // the size every chunk names
        int requests;        // how many the app sends before it gives up
    };
    const Case cases[] = {
        {"a chunk of 4 MiB where 1 MiB was asked", 4 * mib, 400 * mib, 1},
        {"a second chunk past the named size", mib, mib + mib / 2, 2},
        {"a first chunk past the named size", mib, 1000, 1},
    };
    QTemporaryDir media;
    const std::string attachmentId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    for (const auto& c : cases) {
        const auto answer = chunkText(QByteArray(qsizetype(c.chunk), 'x'), false, c.size);
        results["fileRead"] = answer;
        results["attachmentRead"] = answer;
        HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
        m.start();
        ASSERT_TRUE(spinUntil([&] { return m.isConnected(); })) << c.name;

        methods.clear();
        EXPECT_EQ(failureOf(m.readFile("w", "f")), "The host sent more bytes than it named.") << c.name;
        EXPECT_EQ(countOf(methods, "fileRead"), c.requests) << c.name;

        EXPECT_EQ(failureOf(m.attachmentData(attachmentId)), "The host sent more bytes than it named.") << c.name;
        EXPECT_FALSE(m.cachedAttachmentData(attachmentId)) << c.name;

        methods.clear();
        EXPECT_EQ(failureOf(m.saveAttachment(attachmentId, "clip.mov", media.path())),
                  "The host sent more bytes than it named.")
            << c.name;
        EXPECT_EQ(countOf(methods, "attachmentRead"), c.requests) << c.name;
        const QString folder = QDir(media.path()).filePath(QString::fromStdString(attachmentId));
        EXPECT_FALSE(QFileInfo::exists(folder + "/clip.mov")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(folder + "/clip.mov.part")) << c.name;
        EXPECT_TRUE(m.isConnected()) << c.name;
        m.stop();
    }
}

TEST_F(FakeHostModel, ChunksWithinTheNamedSizeStillReadWhole) {
    const QByteArray first(1024 * 1024, 'a'), last("tail");
    host.onRequest = [&, inner = host.onRequest](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method != "fileRead") return inner(p, r);
        const bool start = r.params.find("offset")->as_uint() == 0;
        p.reply(r.id, start ? chunkText(first, false, first.size() + last.size()) : chunkText(last, true, first.size() + last.size()));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    EXPECT_EQ(await(m.readFile("w", "f")), first + last);
    m.stop();
}

TEST_F(FakeHostModel, AFileThatGrowsWhileItIsReadIsReadToTheSizeItsLastChunkNames) {
    // Each chunk names the file's size at its read: 1.5 MiB, then 1.6 MiB, then the last 0.1 MiB.
    constexpr qsizetype mib = 1024 * 1024;
    QByteArray file(mib * 16 / 10, 'g');
    for (qsizetype i = 0; i < file.size(); i += 4099) file[i] = char('a' + i % 26);
    const std::uint64_t sizes[] = {std::uint64_t(mib * 15 / 10), std::uint64_t(file.size()), std::uint64_t(file.size())};
    int asked = 0;
    host.onRequest = [&, inner = host.onRequest](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method != "fileRead" && r.method != "attachmentRead") return inner(p, r);
        const auto offset = qsizetype(r.params.find("offset")->as_uint());
        const auto named = sizes[std::min(asked++, 2)];
        const auto bytes = file.mid(offset, std::min<qsizetype>(mib, qsizetype(named) - offset));
        p.reply(r.id, chunkText(bytes, offset + bytes.size() >= qsizetype(named), named));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    EXPECT_EQ(await(m.readFile("w", "log.txt")), file);
    EXPECT_EQ(asked, 2);

    asked = 0;
    QTemporaryDir media;
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    QFile saved(await(m.saveAttachment(id, "log.txt", media.path())));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), file);
    m.stop();
}

TEST_F(FakeHostModel, AReadHeldInMemoryStopsAtTheAppsOwnBoundWhateverSizeTheHostNames) {
    constexpr std::uint64_t mib = 1024 * 1024;
    constexpr std::uint64_t limit = 8 * mib;
    struct Case {
        const char* name;
        std::function<std::uint64_t(std::uint64_t offset)> named; // the size a chunk at `offset` names
        int requests; // what the app asks before it stops: the bytes it held are one MiB each but the last
    };
    const Case cases[] = {
        {"a host that names 8 GiB", [](std::uint64_t) { return 8 * 1024 * mib; }, 1},
        {"a file that keeps growing past the bound", [](std::uint64_t offset) { return offset + 2 * mib; }, 8},
    };
    QTemporaryDir media;
    for (const auto& c : cases) {
        int reads = 0;
        host.onRequest = [&, inner = host.onRequest](FakeHost::Peer& p, const FakeHost::Request& r) {
            if (r.method != "fileRead" && r.method != "attachmentRead") return inner(p, r);
            ++reads;
            // Never the last chunk: the host would stream for as long as it is asked.
            p.reply(r.id, chunkText(QByteArray(qsizetype(mib), 'x'), false, c.named(r.params.find("offset")->as_uint())));
        };
        HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
        m.setHeldReadLimit(limit);
        m.start();
        ASSERT_TRUE(spinUntil([&] { return m.isConnected(); })) << c.name;
        const std::string tooLarge = "The file is larger than the app reads at once (8 MiB).";
        EXPECT_EQ(failureOf(m.readFile("w", "f")), tooLarge) << c.name;
        EXPECT_EQ(reads, c.requests) << c.name;
        EXPECT_LE(std::uint64_t(c.requests - 1) * mib, limit) << c.name;

        reads = 0;
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        EXPECT_EQ(failureOf(m.attachmentData(id)), tooLarge) << c.name;
        EXPECT_EQ(reads, c.requests) << c.name;
        EXPECT_FALSE(m.cachedAttachmentData(id)) << c.name;
        EXPECT_EQ(m.heldAttachmentBytes().heldBytes(), 0) << c.name;
        EXPECT_TRUE(m.isConnected()) << c.name;
        m.stop();
    }
}

TEST_F(FakeHostModel, ASaveOfAHugeFileStreamsToItsFileAndAFailureLeavesNoPart) {
    constexpr std::uint64_t mib = 1024 * 1024;
    int reads = 0;
    host.onRequest = [&, inner = host.onRequest](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method != "attachmentRead") return inner(p, r);
        // 8 GiB named; after a few chunks the host gives up.
        if (++reads > 20) return p.sendMessage(R"({"type":"error","id":)" + std::to_string(r.id) + R"(,"message":"disk gone"})");
        p.reply(r.id, chunkText(QByteArray(qsizetype(mib), 's'), false, 8 * 1024 * mib));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.setHeldReadLimit(4 * mib); // a save holds no more than a chunk, so the bound of reads does not apply
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    QTemporaryDir media;
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    EXPECT_EQ(failureOf(m.saveAttachment(id, "huge.bin", media.path())), "disk gone");
    EXPECT_EQ(reads, 21);
    const QString folder = QDir(media.path()).filePath(QString::fromStdString(id));
    EXPECT_FALSE(QFileInfo::exists(folder + "/huge.bin"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/huge.bin.part"));
    EXPECT_EQ(m.heldAttachmentBytes().heldBytes(), 0);
    m.stop();
}

TEST_F(FakeHostModel, EventsPastTheBoundWhileAReplyIsHeldDropTheConnectionAndTheHostLoadsAgain) {
    results["sessionsList"] = list(std::vector<AgentSession>{chat("c", AgentActivity::Idle)});
    held = {"hostInfo"};
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    HostModelTimings t;
    t.retry = 10ms;
    t.dial.eventBacklog = 256 * 1024;
    m.setTimings(t);
    auto reasons = disconnectReasons(m);
    m.start();
    ASSERT_TRUE(spinUntil([&] { return !heldRequests.empty(); }));

    // 10 kB events while the first reply is held: the app takes them in only up to its bound.
    auto big = chat("c", AgentActivity::Working);
    big.title = std::string(10000, 't');
    const auto e = event("sessionChanged", encodeRecordText(big));
    held.clear();
    auto& peer = *host.peers().back();
    for (int i = 0; i < 100; ++i) peer.sendMessage(e);
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); })) << m.state().reason.toStdString();
    ASSERT_FALSE(reasons->empty());
    EXPECT_EQ(reasons->front(), "The host sent more than the app could take in; it loads again.");
    EXPECT_EQ(host.connections(), 2);
    EXPECT_EQ(m.sessions().at("c").activity, AgentActivity::Idle); // loaded again, nothing lost
    m.stop();
}

JournalItem journalItem(const std::string& sessionId, std::int64_t seq) {
    JournalItem item;
    item.sessionId = sessionId;
    item.seq = seq;
    item.at = seq;
    item.body = mg_proto::domain::journal::Update{mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"x"}})")};
    return item;
}

std::string page(std::int64_t from, std::int64_t through, bool hasEarlier) {
    JournalPage p;
    for (auto seq = from; seq <= through; ++seq) p.items.push_back(journalItem("c", seq));
    p.hasEarlier = hasEarlier;
    return encodeRecordText(p);
}

TEST_F(FakeHostModel, GapsInAJournalAskForOneReloadAtATimeAndTheHeldJournalStaysInOrder) {
    results["sessionsList"] = list(std::vector<AgentSession>{chat("c", AgentActivity::Working)});
    results["sessionJournal"] = page(1, 3, false);
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    await(m.loadJournal("c"));
    ASSERT_EQ(m.journals().at("c").size(), 3u);

    // 500 items, every one after a gap, while the host holds its page back.
    held = {"sessionJournal"};
    auto& peer = *host.peers().back();
    for (int i = 0; i < 500; ++i)
        peer.sendMessage(event("journalAppended", encodeRecordText(journalItem("c", 5 + 2 * i))));
    ASSERT_TRUE(spinUntil([&] { return m.journals().at("c").back().seq == 5 + 2 * 499; }));
    spinFor(50ms);
    EXPECT_EQ(heldRequests.size(), 1u);

    // The host has every item; its newest page reaches back past the gaps the app saw last.
    const std::int64_t newest = 5 + 2 * 499;
    held.clear();
    results["sessionJournal"] = page(newest - 99, newest, true);
    peer.reply(heldRequests.front().id, results["sessionJournal"]);
    // Gaps came while the first page was on its way: one more page serves all of them.
    ASSERT_TRUE(spinUntil([&] { return countOf(methods, "sessionJournal") == 3; }));
    spinFor(100ms);
    EXPECT_EQ(countOf(methods, "sessionJournal"), 3); // the view's load, the reload, one more

    const auto items = m.journals().at("c");
    for (std::size_t i = 1; i < items.size(); ++i) ASSERT_LT(items[i - 1].seq, items[i].seq) << i;
    EXPECT_EQ(items.back().seq, newest);
    // The items before the page keep their gaps: the host was asked only for its newest page.
    EXPECT_EQ(items.size(), 3u + 450u + 100u); // 1..3, the odd 5..903, the page 904..1003

    // A single gap later starts a single reload again.
    results["sessionJournal"] = page(newest - 99, newest + 3, true);
    peer.sendMessage(event("journalAppended", encodeRecordText(journalItem("c", newest + 3))));
    ASSERT_TRUE(spinUntil([&] { return countOf(methods, "sessionJournal") == 4; }));
    ASSERT_TRUE(spinUntil([&] { return m.journals().at("c").size() == items.size() + 3; }));
    spinFor(50ms);
    EXPECT_EQ(countOf(methods, "sessionJournal"), 4);
    m.stop();
}

TEST_F(FakeHostModel, AHostThatAnswersNoRequestIsShownNotAnsweringAndTriedAgainWhateverElseItSends) {
    struct Case {
        const char* name;
        bool events; // an event every 50 ms besides the pongs
    };
    for (const Case c : {Case{"pings answered", false}, Case{"events sent", true}}) {
        held = {"hostInfo", "attachmentGet"};
        heldRequests.clear();
        const int before = host.connections();
        HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
        HostModelTimings t;
        t.retry = 10ms;
        t.answerWithin = 300ms;
        t.dial.pingInterval = 50ms; // the host answers every ping meanwhile
        m.setTimings(t);
        QTimer events;
        QObject::connect(&events, &QTimer::timeout, [&] {
            // Only once the handshake gave the connection its channel: a socket just accepted has none.
            if (!host.peers().empty() && host.peers().back()->channel && socketOpen(*host.peers().back()))
                host.peers().back()->sendMessage(event("viewsChanged", "[]"));
        });
        if (c.events) events.start(50);
        auto reasons = disconnectReasons(m);
        m.start();
        ASSERT_TRUE(spinUntil([&] { return !heldRequests.empty(); })) << c.name;
        // A person's request made meanwhile waits no longer than the load.
        Started<Attachment> asked(m.attachment("a"));
        ASSERT_TRUE(spinUntil([&] { return !reasons->empty(); }, 5s)) << c.name;
        // Shown with the host's name (as its hello gave it).
        EXPECT_EQ(reasons->front(), "fake host is not answering.") << c.name;
        EXPECT_EQ(asked.failure(5s), "fake host is not answering.") << c.name;
        // Tried again as any failed connection is; once the host answers, it connects.
        ASSERT_TRUE(spinUntil([&] { return host.connections() >= before + 2; }, 5s)) << c.name;
        held.clear();
        ASSERT_TRUE(spinUntil([&] { return m.isConnected(); })) << c.name << ": " << m.state().reason.toStdString();
        events.stop();
        m.stop();
    }
}

TEST_F(FakeHostModel, ALoadWhoseAnswersKeepComingIsNotCutShort) {
    // Every answer takes a third of the bound: the whole load takes many times the bound.
    for (const auto& [method, result] : results) held.insert(method);
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    HostModelTimings t;
    t.answerWithin = 300ms;
    m.setTimings(t);
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        if (heldRequests.empty() || host.peers().empty()) return;
        const auto r = heldRequests.front();
        heldRequests.erase(heldRequests.begin());
        host.peers().back()->reply(r.id, results[r.method]);
    });
    answers.start(100);
    const auto started = std::chrono::steady_clock::now();
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }, 20s)) << m.state().reason.toStdString();
    EXPECT_GT(std::chrono::steady_clock::now() - started, 3 * t.answerWithin);
    EXPECT_EQ(host.connections(), 1);
    m.stop();
}

TEST_F(FakeHostModel, StopAndReconnectCancelADialUnderWay) {
    host.hello = FakeHost::Hello::Silent; // the hello never comes back: the dial would run 10 s
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return host.connections() == 1; }));
    // Reconnecting replaces the attempt: never two hellos to one host at once.
    m.reconnect();
    ASSERT_TRUE(spinUntil([&] { return host.connections() == 2; }, 5s));
    ASSERT_TRUE(spinUntil([&] { return !socketOpen(*host.peers()[0]); }, 2s));
    EXPECT_TRUE(socketOpen(*host.peers()[1]));
    // Stopping ends the dial at once.
    m.stop();
    ASSERT_TRUE(spinUntil([&] { return !socketOpen(*host.peers()[1]); }, 2s));
    spinFor(100ms);
    EXPECT_EQ(host.connections(), 2);
    EXPECT_EQ(m.state().kind, ConnectionState::Case::connecting);
}

TEST_F(FakeHostModel, ALargeSessionListIsReadWholeAndInOrderWithItsEvents) {
    std::vector<AgentSession> chats;
    for (int i = 0; i < 4000; ++i) {
        auto c = chat("c" + std::to_string(i), AgentActivity::Idle);
        c.title = "a chat with a title long enough to make the list a few megabytes " + std::to_string(i);
        chats.push_back(c);
    }
    // One record that does not read, in the middle of the large list, is skipped alone.
    auto text = list(chats);
    text.insert(text.find(",{") + 1, R"({"id":"bad","agentId":7},)");
    results["sessionsList"] = text;
    // An event that came just before the large reply applies once the load is done.
    before = [](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method != "sessionsList") return;
        auto later = chat("c7", AgentActivity::Working);
        p.sendMessage(event("sessionChanged", encodeRecordText(later)));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    ASSERT_TRUE(spinUntil([&] { return m.sessions().at("c7").activity == AgentActivity::Working; }));
    EXPECT_EQ(m.sessions().size(), 4000u);
    EXPECT_FALSE(m.sessions().contains("bad"));
    EXPECT_EQ(m.sessions().at("c3999").title, chats.back().title);
    m.stop();
}

} } // namespace
} // namespace mgkit::testing
