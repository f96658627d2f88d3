/*
 * Fills preview views with content: a live terminal on the local host, and two host models loaded
 * with made-up chats. The terminal preview polls for the host once it is given an app model, then
 * creates the terminal and, in demo mode, types into it. The samples need no connection: their
 * constructors feed records to a HostModel as events and finish with a journal page. Small helpers
 * build the journal entries from JSON text and the attachments' bytes, a PNG picture and an AVI
 * file written chunk by chunk. Ids link the records, so the same strings must appear in the
 * workspace, session, journal and header getters.
 */
#include "MGDesktop/App/ViewPreviews.hpp"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QUuid>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/AppSettings.hpp"
#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgdesktop {

LocalTerminalPreview::LocalTerminalPreview(QObject* parent) : QObject(parent) {}

// Setting a non-null model starts open() at once. Its task is dropped, so failures reach the view
// only through error_.
void LocalTerminalPreview::setAppModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    emit changed();
    if (app_) open();
}

QCoro::Task<void> LocalTerminalPreview::open() {
    // The object can be destroyed during a wait, so self is tested after each co_await before
    // members are used.
    QPointer<LocalTerminalPreview> self(this);
    // The window opens before the app has started its hosts.
    for (int i = 0; i < 600; ++i) {
        if (!self || !self->app_) co_return;
        auto* h = self->app_->hosts()->host("local");
        if (h && h->isConnected()) {
            self->host_ = h;
            break;
        }
        co_await pauseFor(std::chrono::milliseconds(100));
    }
    if (!self || !self->host_) co_return;
    try {
        auto terminal = co_await self->host_->createTerminal(std::nullopt, 100, 30);
        if (!self) co_return;
        self->terminalId_ = int(terminal.id);
        emit self->changed();
        // Read only now, so demo still counts when it is set after appModel but before the
        // terminal exists.
        if (!self->demo_) co_return;
        co_await pauseFor(std::chrono::milliseconds(600));
        if (!self || !self->host_) co_return;
        // The doubled backslashes leave the escapes for the shell's printf to turn into control
        // bytes. The closing \r acts as Enter, and the last command prints hi-42.
        self->host_->sendTerminalInput(
            terminal.id, QByteArray("printf '\\033[1;32mmossy\\033[0m \\033[34mgecko\\033[0m terminal, \\033]8;;https://example.com/\\033\\\\with a link\\033]8;;\\033\\\\\\n'; "
                       "ls -la /; echo hi-$((40+2))\r"));
    } catch (const std::exception& e) {
        if (!self) co_return;
        self->error_ = QString::fromUtf8(e.what());
        emit self->changed();
    }
}

namespace {

// Turns the event into a JSON value and reads it back as the HostEvent that the model takes. The
// model thus gets its own data, and later edits to the record don't reach it.
template <class E>
void apply(mgkit::HostModel& m, const E& e) {
    m.apply(mgkit::HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{e})));
}

// Entries lie one second apart in seq order: seq 1 is dated 39 s ago and seq 8 32 s ago, while a
// seq above 40 would lie in the future. The body is spliced in unescaped, so it must be valid
// JSON.
mgkit::JournalItem item(std::int64_t seq, const std::string& body) {
    const auto at = QDateTime::currentMSecsSinceEpoch() - (40 - seq) * 1000;
    return mgkit::JSONValue::parse(R"({"sessionId":"sample","seq":)" + std::to_string(seq) + R"(,"at":)" + std::to_string(at) +
                                   R"(,"body":)" + body + "}")
        .decode<mgkit::JournalItem>();
}

// The members are bare "name":value pairs without outer braces. They can't be empty, since a comma
// is put before them.
mgkit::JournalItem update(std::int64_t seq, const std::string& kind, const std::string& members) {
    return item(seq, R"({"kind":"update","update":{"sessionUpdate":")" + kind + "\"," + members + "}}");
}

// RIFF numbers are little-endian: 640, or 0x0280, is written as 80 02 00 00.
void put32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}
// A chunk: its four-letter code, its length, the data, padded to an even length.
void chunk(QByteArray& out, const char* code, const QByteArray& data) {
    out.append(code, 4);
    // The length leaves out the padding byte: 5 bytes of data are recorded as 5, yet the chunk
    // takes 8 + 5 + 1 = 14 bytes.
    put32(out, quint32(data.size()));
    out.append(data);
    if (data.size() % 2) out.append('\0');
}
// Gives the content of a LIST or RIFF chunk, which starts with its own four-letter type; chunk()
// adds the outer code and length.
QByteArray list(const char* kind, const QByteArray& body) {
    QByteArray out(kind, 4);
    out.append(body);
    return out;
}


QByteArray samplePicture() {
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 1000);
    g.setColorAt(0, QColor(250, 190, 120));
    g.setColorAt(1, QColor(90, 60, 140));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 240, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(1150, 380), 150, 150);
    p.setBrush(QColor(40, 40, 70));
    p.drawPolygon(QPolygon({QPoint(0, 1000), QPoint(500, 520), QPoint(900, 820), QPoint(1250, 600), QPoint(1600, 1000)}));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The samples' project "gecko" and its workspace on "fix-login".
void sampleWorkspace(mgkit::HostModel& m, const char* id, bool keepInReview) {
    namespace ev = mg_proto::messages::events;
    // The project goes in before the workspace that names it by id. The caller's id must match the
    // workspaceId of its session.
    mgkit::Project p;
    p.id = "p";
    p.name = "gecko";
    p.repoPath = "/src/gecko";
    apply(m, ev::ProjectChanged{p});
    mgkit::Workspace w;
    w.id = id;
    w.projectId = "p";
    w.branch = "fix-login";
    w.worktreePath = "/src/gecko-fix-login";
    w.keepInReview = keepInReview;
    apply(m, ev::WorkspaceChanged{w});
}

} // namespace

// Frames and their index entries are gathered first, because the headers written afterwards need
// the largest frame's size. fps must not be zero, as it is a divisor below.
QByteArray sampleVideo(int width, int height, int frames, int fps) {
    // Starts with its list type already in place, so the offsets below count from the "movi" tag
    // and the list is later wrapped by chunk() alone.
    QByteArray movi("movi", 4), index;
    quint32 largest = 0;
    for (int f = 0; f < frames; ++f) {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, width, height);
        g.setColorAt(0, QColor(30, 70, 110));
        g.setColorAt(1, QColor(20, 120, 90));
        p.fillRect(image.rect(), g);
        // The bar ends flush with the right edge: at width 640 it is 106 wide and x runs from 0 to
        // 534 over 20 frames. The max() avoids dividing by zero for a single frame.
        const int x = (width - width / 6) * f / std::max(1, frames - 1);
        p.fillRect(QRect(x, height / 3, width / 6, height / 3), QColor(240, 200, 80));
        p.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        index.append("00dc", 4);
        put32(index, 0x10); // a key frame
        // Must be taken before the frame is appended, as it is where the frame's chunk begins. The
        // first is 4; after a JPEG of 5001 bytes the next is 4 + 8 + 5001 + 1 = 5014.
        put32(index, quint32(movi.size()));
        put32(index, quint32(jpeg.size()));
        chunk(movi, "00dc", jpeg);
        largest = std::max(largest, quint32(jpeg.size()));
    }
    QByteArray avih;
    // The main header's field order is fixed by the format. The first is the time per frame in
    // microseconds: 100,000 at 10 fps.
    for (quint32 v : {quint32(1'000'000 / fps), largest * quint32(fps), 0u, 0x10u, quint32(frames), 0u, 1u, largest,
                      quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        put32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    put32(strh, 0);                                         // flags
    put16(strh, 0);                                         // priority
    put16(strh, 0);                                         // language
    // The rate is given as a fraction, fps over 1, so 20 frames at 10 fps play for two seconds.
    for (quint32 v : {0u, 1u, quint32(fps), 0u, quint32(frames), largest, 0xffffffffu, 0u}) put32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)}) put16(strh, v);
    QByteArray strf;
    // The 40 is this header's own length: 12 bytes here, 4 for the two short values, 4 for the
    // code and 20 for the last five numbers.
    for (quint32 v : {40u, quint32(width), quint32(height)}) put32(strf, v);
    put16(strf, 1);
    put16(strf, 24);
    strf.append("MJPG", 4);
    // Three bytes per pixel agree with the 24 bits above: 640 x 360 gives 691,200.
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u}) put32(strf, v);
    QByteArray strl;
    chunk(strl, "strh", strh);
    chunk(strl, "strf", strf);
    QByteArray hdrl;
    chunk(hdrl, "avih", avih);
    chunk(hdrl, "LIST", list("strl", strl));
    QByteArray body;
    // Players expect this order: headers, frames, then the index that points into the frames.
    chunk(body, "LIST", list("hdrl", hdrl));
    chunk(body, "LIST", movi);
    chunk(body, "idx1", index);
    QByteArray file;
    chunk(file, "RIFF", list("AVI ", body));
    return file;
}

MediaSample::MediaSample(QObject* parent) : QObject(parent) {
    using namespace mgkit;
    namespace ev = mg_proto::messages::events;
    host_ = std::make_unique<HostModel>(HostRecord{"media", "Sample", std::nullopt, {}, std::nullopt, std::nullopt, true},
                                        mg_crypto::KeyPair::generate(), "media");
    auto& m = *host_;
    const auto now = QDateTime::currentMSecsSinceEpoch();
    HostSnapshot held;
    held.attachments[imageId] = samplePicture();
    held.attachments[videoId] = sampleVideo(640, 360, 20, 10); // two seconds
    held.attachments[fileId] = QByteArray("12:00:01 login ok\n12:00:02 session cookie set\n12:00:03 redirect loop\n");
    m.restore(held, ConnectionState::disconnected(QStringLiteral("sample")));
    // Sizes are taken from held after restore, so it must not be moved into the model. An id
    // without bytes would get size 0, as operator[] inserts an empty entry.
    auto record = [&](const char* id, const char* name, const char* type, std::optional<mg_proto::domain::MediaSize> size) {
        m.remember(Attachment{id, name, type, std::uint64_t(held.attachments[id].size()), name, now, std::move(size)});
    };
    record(imageId, "sunset.png", "image/png", std::nullopt);
    // The size repeats the arguments given to sampleVideo above; change both together.
    record(videoId, "login-loop.avi", "video/x-msvideo", mg_proto::domain::MediaSize{640, 360});
    record(fileId, "login.log", "text/plain", std::nullopt);
    sampleWorkspace(m, "w-media", false);
    AgentSession s;
    s.id = "media";
    s.title = "The login loop";
    s.agentId = "claude";
    s.workspaceId = "w-media";
    apply(m, ev::SessionChanged{s});
    // Made std::string so that they can be joined with the raw literals below using +.
    const std::string video(videoId), file(fileId), image(imageId);
    JournalPage page;
    page.items = {
        item(1, R"({"kind":"userPrompt","content":[{"type":"text","text":"The login page loops after the cookie is set: here is a recording and the log."},)"
                R"({"type":"file","attachmentId":")" + video + R"("},{"type":"file","attachmentId":")" + file + R"("}]})"),
        update(2, "agent_message_chunk", R"("content":{"type":"text","text":"The redirect fires before the cookie is stored. This is the page once fixed:"})"),
        update(3, "agent_message_chunk",
               R"("content":{"type":"image","data":"","attachmentId":")" + image + R"(","mimeType":"image/png"})"),
    };
    // item() stamps every entry with "sample", so the id is replaced by this chat's.
    for (auto& i : page.items) i.sessionId = "media";
    m.setJournal(page, "media");
}

MediaSample::~MediaSample() = default;

mgkit::MediaViewerModel* MediaSample::openViewer(int index) {
    // Index 0 is the picture and 1 the video; the caller's index goes into the gallery as given.
    mgkit::MediaGallery gallery{QUuid::createUuid(), {{imageId, false, {}}, {videoId, true, {}}}, index};
    return new mgkit::MediaViewerModel(std::move(gallery), this);
}

ChatExtrasSample::ChatExtrasSample(QObject* parent) : QObject(parent) {
    using namespace mgkit;
    namespace ev = mg_proto::messages::events;
    host_ = std::make_unique<HostModel>(HostRecord{"sample", "Sample", std::nullopt, {}, std::nullopt, std::nullopt, true},
                                        mg_crypto::KeyPair::generate(), "sample");
    auto& m = *host_;
    const auto now = QDateTime::currentMSecsSinceEpoch();
    sampleWorkspace(m, "w-sample", true);
    AgentSession s;
    s.id = "sample";
    s.title = "Fix the login tests";
    s.agentId = "claude";
    s.workspaceId = "w-sample";
    s.activity = AgentActivity::Working;
    s.modes = {AgentMode{"default", "Default"}, AgentMode{"plan", "Plan"}};
    s.modeId = "default";
    ConfigOption model;
    model.id = "model";
    model.name = "Model";
    model.category = "model";
    model.currentValue = "opus";
    model.options = {ConfigOptionValue{"opus", "Opus 4.1", std::nullopt}, ConfigOptionValue{"sonnet", "Sonnet 4.5", std::nullopt}};
    s.configOptions = {model};
    // Times are milliseconds counted from now, so the sample stays current: this one lies three
    // hours ahead.
    s.limitRetry = LimitRetry{now + 3 * 3600 * 1000, false};
    s.backgroundTasks = {
        AgentBackgroundTask{"t1", "build watcher", "monitor", "build watcher", std::nullopt, std::nullopt, now - 125'000, std::nullopt},
        AgentBackgroundTask{"t2", "npm test", "bash", "runs the unit tests", std::nullopt, std::nullopt, now - 5'300, now + 65'000},
    };
    AgentAlarm wake;
    wake.id = "a1";
    wake.prompt = "Check whether the nightly build went green and tell me what failed";
    // 26 hours ahead, so it never falls on today's date.
    wake.nextFireAt = now + 26 * 3600 * 1000;
    AgentAlarm cron;
    cron.id = "a2";
    cron.kind = AlarmKind::Cron;
    cron.recurring = true;
    // The expression and the text below say the same, 09:00 from Monday to Friday, and must be
    // changed together.
    cron.cron = "0 9 * * 1-5";
    cron.schedule = "every weekday at 09:00";
    cron.prompt = "Standup summary";
    cron.cancelling = true;
    s.alarms = {wake, cron};
    apply(m, ev::SessionChanged{s});
    // A second Claude account, so the settings offer the account menu.
    ClaudeAccounts accounts;
    accounts.accounts.push_back(ClaudeAccount{"work", "Work", std::nullopt, std::nullopt, 0});
    apply(m, ev::ClaudeAccountsChanged{accounts});
    TerminalInfo t;
    // Must equal terminalId() in the header, while drivenBy names the session that runs it.
    t.id = 7;
    t.title = "npm test";
    t.cols = 100;
    t.rows = 30;
    t.drivenBy = "sample";
    t.running = true;
    t.agentCommand = "npm test -- --watch=false --reporter=dot";
    apply(m, ev::TerminalChanged{t});
    JournalPage page;
    // Three sub-agents end in different states: S1 gets no state update, S2 is idle after a
    // cancel, and S3 is idle with no stop reason. Entries marked _mgSubagent belong to S1.
    page.items = {
        item(1, R"({"kind":"userPrompt","content":[{"type":"text","text":"Fix the login tests"}]})"),
        update(2, "subagent_spawned", R"("sessionId":"S1","title":"Explore","task":"Find where the login form is tested")"),
        update(3, "tool_call", R"("toolCallId":"i1","title":"Read login.test.ts","_mgSubagent":"S1")"),
        update(4, "agent_message_chunk", R"("content":{"type":"text","text":"The form is tested in login.test.ts."},"_mgSubagent":"S1")"),
        update(5, "subagent_spawned", R"("sessionId":"S2","title":"Review","task":"Review the session cookie change")"),
        update(6, "subagent_update", R"("sessionId":"S2","state":{"state":"idle","stopReason":"cancelled"})"),
        update(7, "subagent_spawned", R"("sessionId":"S3","title":"Lint","task":"Run the linter")"),
        update(8, "subagent_update", R"("sessionId":"S3","state":{"state":"idle"})"),
    };
    m.setJournal(page, "sample");
}

ChatExtrasSample::~ChatExtrasSample() = default;

} // namespace mgdesktop
