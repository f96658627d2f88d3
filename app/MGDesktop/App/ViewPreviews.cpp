#include "MGDesktop/App/ViewPreviews.hpp"

#include <QDateTime>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/AppSettings.hpp"
#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgdesktop {

LocalTerminalPreview::LocalTerminalPreview(QObject* parent) : QObject(parent) {}

void LocalTerminalPreview::setAppModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    emit changed();
    if (app_) open();
}

QCoro::Task<void> LocalTerminalPreview::open() {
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
        if (!self->demo_) co_return;
        co_await pauseFor(std::chrono::milliseconds(600));
        if (!self || !self->host_) co_return;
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

template <class E>
void apply(mgkit::HostModel& m, const E& e) {
    m.apply(mgkit::HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{e})));
}

mgkit::JournalItem item(std::int64_t seq, const std::string& body) {
    const auto at = QDateTime::currentMSecsSinceEpoch() - (40 - seq) * 1000;
    return mgkit::JSONValue::parse(R"({"sessionId":"sample","seq":)" + std::to_string(seq) + R"(,"at":)" + std::to_string(at) +
                                   R"(,"body":)" + body + "}")
        .decode<mgkit::JournalItem>();
}

mgkit::JournalItem update(std::int64_t seq, const std::string& kind, const std::string& members) {
    return item(seq, R"({"kind":"update","update":{"sessionUpdate":")" + kind + "\"," + members + "}}");
}

} // namespace

ChatExtrasSample::ChatExtrasSample(QObject* parent) : QObject(parent) {
    using namespace mgkit;
    namespace ev = mg_proto::messages::events;
    host_ = std::make_unique<HostModel>(HostRecord{"sample", "Sample", std::nullopt, {}, std::nullopt, std::nullopt, true},
                                        mg_crypto::KeyPair::generate(), "sample");
    auto& m = *host_;
    const auto now = QDateTime::currentMSecsSinceEpoch();
    Project p;
    p.id = "p";
    p.name = "gecko";
    p.repoPath = "/src/gecko";
    apply(m, ev::ProjectChanged{p});
    Workspace w;
    w.id = "w-sample";
    w.projectId = "p";
    w.branch = "fix-login";
    w.worktreePath = "/src/gecko-fix-login";
    w.keepInReview = true;
    apply(m, ev::WorkspaceChanged{w});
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
    s.limitRetry = LimitRetry{now + 3 * 3600 * 1000, false};
    s.backgroundTasks = {
        AgentBackgroundTask{"t1", "build watcher", "monitor", "build watcher", std::nullopt, std::nullopt, now - 125'000, std::nullopt},
        AgentBackgroundTask{"t2", "npm test", "bash", "runs the unit tests", std::nullopt, std::nullopt, now - 5'300, now + 65'000},
    };
    AgentAlarm wake;
    wake.id = "a1";
    wake.prompt = "Check whether the nightly build went green and tell me what failed";
    wake.nextFireAt = now + 26 * 3600 * 1000;
    AgentAlarm cron;
    cron.id = "a2";
    cron.kind = AlarmKind::Cron;
    cron.recurring = true;
    cron.cron = "0 9 * * 1-5";
    cron.schedule = "every weekday at 09:00";
    cron.prompt = "Standup summary";
    cron.cancelling = true;
    s.alarms = {wake, cron};
    apply(m, ev::SessionChanged{s});
    TerminalInfo t;
    t.id = 7;
    t.title = "npm test";
    t.cols = 100;
    t.rows = 30;
    t.drivenBy = "sample";
    t.running = true;
    t.agentCommand = "npm test -- --watch=false --reporter=dot";
    apply(m, ev::TerminalChanged{t});
    JournalPage page;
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
