#include "MGUI/Panels/PanelWebController.hpp"

#include <cmath>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQuickWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

#include "MGKit/Panels/PanelWebBody.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgui {

namespace {
bool pagesShown = false;
} // namespace

void initializeWebPages() {
    QWebEngineUrlScheme scheme(mgkit::panelWebScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Chromium's sandbox refuses to run as root; elsewhere it stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QtWebEngineQuick::initialize();
    pagesShown = true;
}

bool PanelWebController::showsPages() { return pagesShown; }

namespace {

using Failed = std::function<void(const QUrl&, const QString&)>;

QCoro::Task<void> answer(Failed failed, QPointer<mgkit::HostModel> host,
                         QPointer<QWebEngineUrlRequestJob> job, mgkit::PanelWebAddress address) {
    const auto url = job->requestUrl();
    // The engine reads the body on its own thread until the job goes; it goes after the job.
    auto* body = new mgkit::PanelWebBody(nullptr);
    QObject::connect(job, &QObject::destroyed, body, &QObject::deleteLater);
    QPointer<mgkit::PanelWebBody> guardBody = body;
    mgkit::PanelWebSink sink{
        [job] { return job.isNull(); },
        [job, body](const mgkit::PanelWebReply& r) {
            job->reply(QByteArray::fromStdString(r.headers.at("Content-Type")), body);
        },
        [body](QByteArray bytes) { body->append(std::move(bytes)); },
        [guardBody] { return guardBody ? guardBody->unread() : 0; },
    };
    QString failure;
    try {
        // Qt 6.4's jobs answer 200 only, so the whole file goes out.
        co_await mgkit::streamPanelWeb(host, address, std::nullopt, std::move(sink));
    } catch (...) {
        failure = QString::fromStdString(mgkit::describe(std::current_exception()));
    }
    if (!job) co_return;
    if (failure.isEmpty()) {
        if (guardBody) guardBody->finish();
        co_return;
    }
    // Once the reply has gone out the engine only reads the body: the failure must reach it
    // there, or the request waits for bytes that never come.
    if (guardBody) guardBody->fail();
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    failed(url, failure);
}

// Answers the "mg-panel" requests of one web view, for its own panel and node only.
class PanelWebSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PanelWebSchemeHandler(mgkit::HostModel* host, mgkit::PanelWebBinding binding, Failed failed, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), host_(host), binding_(std::move(binding)), failed_(std::move(failed)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        auto address = binding_.admit(job->requestUrl());
        if (!address) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            failed_(job->requestUrl(), QString::fromLatin1(mgkit::PanelWebText::refused));
            return;
        }
        answer(failed_, host_, job, std::move(*address));
    }

private:
    QPointer<mgkit::HostModel> host_;
    mgkit::PanelWebBinding binding_;
    Failed failed_;
};

// Every request of the page, before it goes out: only to its own node or origin.
class PanelWebRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    PanelWebRequestFilter(mgkit::PanelWebBinding binding, QUrl webStart, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), binding_(std::move(binding)), webStart_(std::move(webStart)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!binding_.mayRequest(info.requestUrl(), webStart_)) info.block(true);
    }

private:
    mgkit::PanelWebBinding binding_;
    QUrl webStart_;
};

// The page's fetch() of its own files, which the engine refuses on a custom scheme, made with
// XMLHttpRequest before any of the page's own scripts runs.
void addPanelFetchScript(QQuickWebEngineProfile& profile) {
    QFile file(QStringLiteral(":/MossyGecko/UI/web/PanelFetch.js"));
    const bool read = file.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("mossygecko-panel-fetch"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    // The collection's class is not public in 6.4: it is reached as an object, its insert invoked.
    auto* scripts = profile.property("userScripts").value<QObject*>();
    if (!read || !scripts || !QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, script)))
        qWarning("The web panels' fetch() script could not be installed.");
}

} // namespace

PanelWebController::PanelWebController(QObject* parent) : QObject(parent) {}

void PanelWebController::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    host_ = host;
    rebuildProfile();
    emit inputsChanged();
}

void PanelWebController::setPanelId(const QString& id) {
    if (id == panelId_) return;
    panelId_ = id;
    rebuildProfile();
    emit inputsChanged();
}

// A web node's http(s) address; none when it does not parse or names no host.
QUrl PanelWebController::webAddress(const QString& source) {
    QUrl url(source, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

void PanelWebController::setWeb(const QVariantMap& web) {
    if (web == web_) return;
    const bool other = web.value("id") != web_.value("id") || web.value("source") != web_.value("source");
    // The agent rewrote the page: the same node at a new revision shows it again.
    const bool rewritten = !other && !web_.isEmpty() && web.value("revision") != web_.value("revision");
    web_ = web;
    if (other) rebuildProfile();
    if (rewritten) emit reloadRequested();
    // An address that does not parse loads nothing, and says so until a page loads.
    const auto source = web_.value("source").toString();
    if (web_.value("isUrl").toBool() && !webAddress(source).isValid()) setError(source + QStringLiteral(" is not a valid URL"));
    emit inputsChanged();
}

void PanelWebController::rebuildProfile() {
    // The next read builds the profile for the new node (or the first one, now that it can).
    if (profile_) profile_->deleteLater();
    profile_ = nullptr;
    emit profileChanged();
}

QObject* PanelWebController::profile() {
    if (profile_ || !host_ || panelId_.isEmpty() || web_.isEmpty()) return profile_;
    // No storage name: off the record, nothing of one panel's pages is kept or shared.
    profile_ = new QQuickWebEngineProfile(this);
    QPointer<PanelWebController> self = this;
    auto* handler = new PanelWebSchemeHandler(
        host_, binding(),
        [self](const QUrl& url, const QString& text) {
            if (self && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == self->startUrl()) self->setError(text);
        },
        profile_);
    profile_->installUrlSchemeHandler(QByteArray(mgkit::panelWebScheme), handler);
    profile_->setUrlRequestInterceptor(new PanelWebRequestFilter(binding(), webStart(), profile_));
    profile_->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    addPanelFetchScript(*profile_);
    return profile_;
}

QUrl PanelWebController::startUrl() const {
    if (web_.isEmpty()) return {};
    const auto source = web_.value("source").toString();
    if (web_.value("isUrl").toBool()) return webAddress(source);
    mg_proto::panel::PanelNode::Web node{web_.value("id").toString().toStdString(), source.toStdString(), std::nullopt, 0};
    return mgkit::panelWebUrl(mgkit::panelWebStart(panelId_.toStdString(), node));
}

void PanelWebController::setTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit stateChanged();
}

void PanelWebController::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    emit stateChanged();
}

QString PanelWebController::zoomText() const { return QLocale().toString(zoom_ * 100, 'f', 0) + QLocale().percent(); }

void PanelWebController::zoomBy(double step) {
    zoom_ = std::clamp(std::round((zoom_ + step) * 100) / 100, 0.3, 3.0);
    emit stateChanged();
}

void PanelWebController::resetZoom() {
    zoom_ = 1.0;
    emit stateChanged();
}

QUrl PanelWebController::browserUrl() const {
    const auto source = web_.value("source").toString();
    if (web_.value("isUrl").toBool()) return webAddress(source);
    const bool html = source.endsWith(".html", Qt::CaseInsensitive) || source.endsWith(".htm", Qt::CaseInsensitive);
    if (!html || !host_ || !host_->record().isLocal) return {};
    auto path = source;
    if (path.startsWith("~/")) path = QDir::homePath() + path.mid(1);
    return QUrl::fromLocalFile(path);
}

void PanelWebController::openInBrowser() const {
    if (auto url = browserUrl(); url.isValid()) QDesktopServices::openUrl(url);
}

void PanelWebController::setError(const QString& e) {
    if (e == error_) return;
    error_ = e;
    emit stateChanged();
}

void PanelWebController::navigationStarted() { setError({}); }

void PanelWebController::navigationFailed(const QString& text, int code) {
    // A load that a newer one replaced is no failure; the handler's own text says more.
    if (code == -3) return;
    if (error_.isEmpty()) setError(text);
}

mgkit::PanelWebBinding PanelWebController::binding() const {
    return {panelId_.toStdString(), web_.value("id").toString().toStdString()};
}

QUrl PanelWebController::webStart() const { return web_.value("isUrl").toBool() ? webAddress(web_.value("source").toString()) : QUrl(); }

bool PanelWebController::mayNavigate(const QUrl& url, bool clicked) const {
    switch (binding().navigation(url, clicked, webStart())) {
    case mgkit::PanelWebBinding::Navigation::load: return true;
    case mgkit::PanelWebBinding::Navigation::openOutside: QDesktopServices::openUrl(url); return false;
    default: return false;
    }
}

} // namespace mgui
