// The host model's request methods against the real mgd: terminals (attach, type, see the
// output, resize, close), workspace files and changes, attachment reads and saves, host settings,
// chat search and stopping the daemon; each checked on the host's side.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "host_model_support.hpp"
#include "MGKit/Chat/AttachmentUpload.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;

// Gives each test its own daemon and a connected model. Results are checked through a second
// connection where possible, so a model that only updated its own caches would not pass.
struct LiveActions : ::testing::Test {
    // Declared before the model, so it is destroyed after it and the daemon outlives its client.
    Daemon d;
    std::unique_ptr<HostModel> m;

    void SetUp() override {
        m = std::make_unique<HostModel>(d.localRecord(), mg_crypto::KeyPair::generate(), "mgkit test");
        m->setTimings(quick());
        m->start();
        // A failed assertion here makes the test framework skip the test body, so the tests can
        // take a live connection for granted.
        ASSERT_TRUE(spinUntil([&] { return m->isConnected(); }, 30s)) << m->state().reason.toStdString();
    }
    void TearDown() override { m->stop(); }

    // Opens a fresh connection with a new key pair for a single request and closes it again. T has
    // to be the type the request's reply decodes to.
    template <class T>
    T ask(HostRequest r) {
        auto c = await(HostConnection::connect(d.options(mg_crypto::KeyPair::generate(), d.token())));
        auto v = await(c->request<T>(std::move(r)));
        c->close();
        return v;
    }

    // Creates the repository beside the daemon's data folder, not inside it, and registers it
    // through the model.
    Project project() {
        auto dir = fs::path(d.data().toStdString()).parent_path() / "site";
        return await(m->addProject(gitProject(dir).string()));
    }
};

TEST_F(LiveActions, ATerminalIsAttachedTypedIntoResizedAndClosed) {
    auto t = await(m->createTerminal(std::nullopt, 80, 24));
    EXPECT_TRUE(m->terminals().contains(t.id));
    EXPECT_FALSE(t.workspaceId);

    // The frame handler appends while the polling loop below reads, so both take this lock.
    std::mutex lock;
    QByteArray output;
    TerminalViewer viewer;
    m->showTerminal(t.id, viewer);
    await(m->attachTerminal(t.id, [&](const TerminalFrame& f) {
        std::lock_guard g(lock);
        output += f.payload;
    }));
    m->claimTerminal(t.id);
    // The shell does the sum. The terminal's echo of the typed line contains the expression but
    // never "mossy42", so finding that text proves that the command ran and its output came back.
    m->sendTerminalInput(t.id, "echo mossy$((40+2))\n");
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard g(lock);
        return output.contains("mossy42");
    }));

    await(m->resizeTerminal(t.id, 100, 30));
    // The new size is polled for, since the model's terminal list may be updated later than the
    // reply to the resize.
    EXPECT_TRUE(spinUntil([&] { return m->terminals().at(t.id).cols == 100 && m->terminals().at(t.id).rows == 30; }));
    // Detaching takes the same viewer that was shown; with it gone, the terminal has no viewer
    // left.
    m->detachTerminal(t.id, viewer);
    EXPECT_FALSE(m->terminalViewer(t.id));
    await(m->closeTerminal(t.id));
    EXPECT_TRUE(spinUntil([&] { return !m->terminals().contains(t.id); }));
    // Asks the host as well, because a terminal missing from the model's map alone would not prove
    // that it was closed.
    auto listed = ask<std::vector<TerminalInfo>>(HostRequest::terminalsList);
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [&](const TerminalInfo& x) { return x.id == t.id; }));
}

TEST_F(LiveActions, WorkspaceFilesAndChangesAreRead) {
    auto p = project();
    auto ws = m->workspacesIn(p.id);
    ASSERT_FALSE(ws.empty());
    const auto& w = ws.front();
    EXPECT_EQ(await(m->readFile(w.id, "README")), QByteArray("hello\n"));
    // The temporary stream creates the file and closes it at the end of the statement. An empty
    // file must read as empty bytes, not as a failure.
    std::ofstream(fs::path(w.worktreePath) / "empty.txt");
    EXPECT_EQ(await(m->readFile(w.id, "empty.txt")), QByteArray());
    // Larger than one chunk: two requests, joined in order.
    std::string big(1024 * 1024 + 5000, 'x');
    // Breaks up the run of x with letters that depend on the position, such as j at 997 and s at
    // 1994, so that chunks joined in the wrong order or at the wrong offset show up.
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = char('a' + i % 26);
    std::ofstream(fs::path(w.worktreePath) / "big.bin", std::ios::binary) << big;
    EXPECT_EQ(await(m->readFile(w.id, "big.bin")).toStdString(), big);

    auto entries = await(m->listFiles(w.id, ""));
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const FileEntry& e) { return e.name == "README"; }));
    auto changed = await(m->changes(w.id));
    EXPECT_TRUE(std::any_of(changed.files.begin(), changed.files.end(), [](const auto& f) { return f.path == "big.bin"; }));
    // A path that climbs out of the worktree must be refused with a message.
    EXPECT_FALSE(failureOf(m->readFile(w.id, "../outside")).empty());
}

TEST_F(LiveActions, AFileAnotherProcessAppendsToWhileItIsReadIsReadWhole) {
    auto p = project();
    // Held as a copy, so it does not depend on how long the returned list lives.
    const auto w = m->workspacesIn(p.id).front();
    const auto log = fs::path(w.worktreePath) / "build.log";
    // One and a half MiB needs more than one chunk, which leaves time for the file to grow between
    // the requests of a single read.
    std::string start(1024 * 1024 * 3 / 2, 'l');
    for (std::size_t i = 0; i < start.size(); i += 101) start[i] = '\n';
    std::ofstream(log, std::ios::binary) << start;
    // Appends lines for as long as the test runs, a few every millisecond: slower than a read.
    QProcess writer;
    // The log's path is passed as the script's $0, so it needs no quoting inside the script text.
    writer.start("/bin/sh", {"-c",
                             "while :; do for i in 1 2 3 4 5 6 7 8; do printf '%s\\n' 'a line another process appends'; "
                             "done >> \"$0\"; sleep 0.001; done",
                             QString::fromStdString(log.string())});
    ASSERT_TRUE(writer.waitForStarted());
    // Reading starts only once the writer has really appended something; otherwise the first read
    // could see a file at rest.
    ASSERT_TRUE(spinUntil([&] { return fs::file_size(log) > start.size(); }));
    std::vector<QByteArray> reads;
    for (int i = 0; i < 3; ++i) {
        // Taken before the read starts. The file only grows, so a read shorter than this has lost
        // data.
        const auto before = fs::file_size(log);
        reads.push_back(await(m->readFile(w.id, "build.log")));
        EXPECT_GE(std::uint64_t(reads.back().size()), before) << i;
    }
    // The writer must have ended before the file is read for comparison.
    writer.kill();
    writer.waitForFinished();
    // Each read is the file as it stood at a size the host named.
    QFile whole(QString::fromStdString(log.string()));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const auto all = whole.readAll();
    // With appends only, every earlier state is a prefix of the final file. A gap or a repeated
    // piece where two chunks meet would break that.
    for (const auto& r : reads) EXPECT_TRUE(r == all.left(r.size())) << r.size() << " of " << all.size();
}

TEST_F(LiveActions, AnUploadedAttachmentIsReadCachedAndSaved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QByteArray bytes(300000, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Uploads over a separate connection, so the model has never seen these bytes and its cache
    // must start out empty.
    auto c = await(HostConnection::connect(d.options(mg_crypto::KeyPair::generate(), d.token())));
    auto created = await(c->request<Attachment>(
        HostRequest::attachmentCreate(std::nullopt, AttachmentUploadInfo{"photo.png", "image/png", std::uint64_t(bytes.size()), {}})));
    await(c->upload(created.id, path, 0, std::uint64_t(bytes.size()), [](std::uint64_t) {}));
    c->close();

    EXPECT_FALSE(m->cachedAttachmentData(created.id));
    EXPECT_EQ(await(m->attachmentData(created.id)), bytes);
    EXPECT_EQ(m->cachedAttachmentData(created.id), bytes);
    auto record = await(m->attachment(created.id));
    EXPECT_EQ(record.name, "photo.png");
    EXPECT_TRUE(m->cachedAttachment(created.id));

    QTemporaryDir media;
    // Returns the path actually written. Only the folder and the content are checked, so the file
    // name may differ from the one asked for.
    auto saved = await(m->saveAttachment(created.id, record.name.empty() ? "x" : QString::fromStdString(record.name), media.path()));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(saved.startsWith(media.path() + "/"));
}

// Many pictures' bytes fetched: the model holds at most its bound, the least recently used go
// first, and one that went is fetched from the host again when asked.
TEST_F(LiveActions, FetchedAttachmentBytesStayWithinTheirBound) {
    QTemporaryDir dir;
    constexpr int size = 200 * 1024, pictures = 12;
    // The bound is 1,126,400 bytes: five pictures take 1,024,000 and fit, a sixth would bring it
    // to 1,228,800 and forces one out.
    m->setAttachmentBytesLimit(qsizetype(size) * 5 + size / 2);
    auto c = await(HostConnection::connect(d.options(mg_crypto::KeyPair::generate(), d.token())));
    std::vector<std::pair<std::string, QByteArray>> uploaded;
    for (int n = 0; n < pictures; ++n) {
        QByteArray bytes(size, '\0');
        // Adding n makes every picture's bytes different, so handing out the wrong picture fails
        // the comparison.
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + n);
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        auto created = await(c->request<Attachment>(
            HostRequest::attachmentCreate(std::nullopt, AttachmentUploadInfo{"p.png", "image/png", std::uint64_t(size), {}})));
        await(c->upload(created.id, path, 0, std::uint64_t(size), [](std::uint64_t) {}));
        uploaded.emplace_back(created.id, bytes);
    }
    c->close();

    const auto& first = uploaded.front().first;
    for (const auto& [id, bytes] : uploaded) {
        EXPECT_EQ(await(m->attachmentData(id)), bytes);
        // The first picture is looked at again and again: it stays while others go.
        EXPECT_TRUE(m->cachedAttachmentData(first)) << "a recent use keeps it";
        // Using the first picture after each fetch makes it the most recent, so the next one to go
        // is always another.
        await(m->attachmentData(first));
        EXPECT_LE(m->heldAttachmentBytes().heldBytes(), m->heldAttachmentBytes().limit());
    }
    // Left are the first picture and the last four, indexes 8 to 11.
    EXPECT_EQ(m->heldAttachmentBytes().count(), 5u);
    EXPECT_EQ(m->attachmentReads().at(first), 1) << "held all along";
    // Index 1 was the first to go: when the sixth picture arrived, it was the least recently used
    // of the five held.
    const auto& [gone, goneBytes] = uploaded[1];
    ASSERT_FALSE(m->cachedAttachmentData(gone)) << "the least recently used went";
    const int readsBefore = m->attachmentReads().at(gone);
    EXPECT_EQ(await(m->attachmentData(gone)), goneBytes);
    EXPECT_EQ(m->attachmentReads().at(gone), readsBefore + 1) << "fetched from the host again";
    EXPECT_TRUE(m->cachedAttachmentData(gone));
    EXPECT_LE(m->heldAttachmentBytes().heldBytes(), m->heldAttachmentBytes().limit());

    // Bytes larger than the whole bound are handed out, not held.
    m->setAttachmentBytesLimit(size / 2);
    // Lowering the bound drops held bytes at once. At 100 KiB not even one picture of 200 KiB
    // fits, so nothing remains.
    EXPECT_EQ(m->heldAttachmentBytes().heldBytes(), 0);
    EXPECT_EQ(await(m->attachmentData(first)), uploaded.front().second);
    EXPECT_FALSE(m->cachedAttachmentData(first));
}

TEST_F(LiveActions, UploadsReachTheHostWholeAndFillTheCaches) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int size;
        bool preview;
    };
    // The sizes cover an upload without any content, one that needs several frames, and a small
    // one whose bytes are handed over as a preview.
    for (const Case c : {Case{"empty", 0, false}, Case{"several frames", 700000, false}, Case{"kept in memory", 1000, true}}) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QByteArray bytes(c.size, '\0');
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + 1);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        auto upload = std::make_shared<AttachmentUpload>(path, "file.bin", "application/octet-stream", std::uint64_t(bytes.size()),
                                                         c.preview ? std::optional(bytes) : std::nullopt);
        m->startUpload(upload, std::nullopt);
        auto a = await(upload->finished());
        EXPECT_EQ(upload->state(), AttachmentUpload::State::finished) << c.name;
        // Also holds for the empty file, where dividing sent bytes by the size would be zero by
        // zero.
        EXPECT_EQ(upload->progress(), 1.0) << c.name;
        EXPECT_EQ(m->cachedAttachment(a.id), a) << c.name;
        // Only an upload that brought its bytes along fills the byte cache. The attachment's
        // record is cached in every case.
        EXPECT_EQ(m->cachedAttachmentData(a.id).has_value(), c.preview) << c.name;
        EXPECT_EQ(ask<std::uint64_t>(HostRequest::attachmentReceived(a.id)), std::uint64_t(bytes.size())) << c.name;
        EXPECT_EQ(await(m->attachmentData(a.id)), bytes) << c.name;
        m->cancelUpload(upload); // finished: nothing is deleted
        // Gives a deletion sent by mistake time to reach the host before the checks below.
        spinFor(50ms);
        EXPECT_EQ(await(m->attachmentData(a.id)), bytes) << c.name;
        // The read above may be answered from the model's cache, so the host is asked directly
        // whether the attachment still exists.
        EXPECT_EQ(ask<Attachment>(HostRequest::attachmentGet(a.id)).id, a.id) << c.name;
    }
    // A file that is gone fails on the open connection with the file's error.
    auto missing = std::make_shared<AttachmentUpload>(dir.filePath("gone"), "gone", "text/plain", 10);
    // The size is given by hand, so the missing file is only noticed once the upload tries to read
    // it.
    m->startUpload(missing, std::nullopt);
    EXPECT_FALSE(failureOf(missing->finished()).empty());
    EXPECT_EQ(missing->state(), AttachmentUpload::State::failed);
}

TEST_F(LiveActions, HostSettingsBrowserControlAndSearchReachTheHost) {
    // Starts from the settings the model already has, so the fields not touched here go back to
    // the host unchanged.
    auto settings = m->hostSettings().value_or(HostSettings{});
    settings.maxAwakeAgents = 4;
    settings.checkForUpdates = false;
    await(m->setHostSettings(settings));
    // Checked without polling: the model must hold the new settings by the time the call
    // completes.
    EXPECT_EQ(m->hostSettings(), settings);
    EXPECT_EQ(ask<HostSettings>(HostRequest::hostSettingsGet), settings);

    await(m->loadBrowserControl());
    ASSERT_TRUE(m->browserControl());
    await(m->setBrowserControl(true));
    EXPECT_TRUE(m->browserControl()->enabled);
    auto held = ask<std::optional<BrowserControl>>(HostRequest::browserControlGet);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->enabled);

    // A search without matches is an empty list, not an error.
    auto hits = await(m->searchChats("nothing like this", 0, 20));
    EXPECT_TRUE(hits.hits.empty());
    auto invite = await(m->createInvite());
    EXPECT_FALSE(invite.token.empty());
    EXPECT_FALSE(m->hasActiveAgents());
}

TEST_F(LiveActions, ShuttingTheDaemonDownEndsItsProcess) {
    // The request has to complete normally although the daemon is about to exit. The process may
    // end a little later, hence the polling, and TearDown then stops a model whose host is gone.
    await(m->shutdownDaemon());
    EXPECT_TRUE(spinUntil([&] { return !d.running(); }, 20s));
}

} } // namespace
} // namespace mgkit::testing
