#include "MGDesktop/Settings/HostSections.hpp"

#include <QVariantMap>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Client/Devices.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Host.hpp"

namespace mgdesktop {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
} // namespace

void HostSectionModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    ++generation_;
    error_.clear();
    busy_ = false;
    reset();
    if (host_) {
        connect(host_, &mgkit::HostModel::stateChanged, this, &HostSectionModel::stateChanged);
        follow(host_);
    }
    emit hostChanged();
    emit stateChanged();
}

void HostSectionModel::run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done) {
    if (!host_) return;
    error_.clear();
    busy_ = true;
    emit stateChanged();
    auto task = [](QPointer<HostSectionModel> self, QPointer<mgkit::HostModel> host, unsigned generation,
                   std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done) -> QCoro::Task<void> {
        QString failure;
        try {
            if (!host) throw mgkit::Error(QStringLiteral("The host is gone."));
            co_await work(host.data());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self || self->generation_ != generation) co_return;
        self->busy_ = false;
        self->error_ = failure;
        if (failure.isEmpty() && done) done();
        emit self->stateChanged();
    };
    task(this, host_, generation_, std::move(work), std::move(done));
}

// ---- host setting toggles ----

namespace {
struct ToggleInfo {
    const char* id;
    QString title;
    const char* identifier;
    QString footer;
    bool mgkit::HostSettings::*field;
};
const std::vector<ToggleInfo>& toggles() {
    static const std::vector<ToggleInfo> list{
        {"resumeChats", QStringLiteral("Resume interrupted chats after a restart"), "resume-chats-toggle",
         QStringLiteral("Chats that were working when the host stopped continue once it is back."),
         &mgkit::HostSettings::resumeInterruptedChats},
        {"pickProjectEmojis", QStringLiteral("Pick project emojis automatically"), "pick-project-emojis-toggle",
         QStringLiteral("A new project gets an emoji chosen by Claude from its name."), &mgkit::HostSettings::pickProjectEmojis},
        {"agentSleep", HostSectionText::agentSleep, "agent-sleep-toggle",
         QStringLiteral("Idle agents are put to sleep to save memory and wake when a chat needs them."),
         &mgkit::HostSettings::agentSleep},
        {"cloneWorkspaces", HostSectionText::cloneWorkspaces, "clone-workspaces-toggle",
         QStringLiteral("New workspaces copy the project's build folders as copy-on-write clones where the disk allows it."),
         &mgkit::HostSettings::cloneWorkspaces},
    };
    return list;
}
const ToggleInfo* toggle(const QString& id) {
    for (const auto& t : toggles())
        if (id == QLatin1String(t.id)) return &t;
    return nullptr;
}
} // namespace

void HostSettingToggleModel::setSetting(const QString& s) {
    if (s == setting_) return;
    setting_ = s;
    emit hostChanged();
    emit valueChanged();
}

QString HostSettingToggleModel::title() const { return toggle(setting_) ? toggle(setting_)->title : QString(); }
QString HostSettingToggleModel::identifier() const {
    return toggle(setting_) ? QString::fromLatin1(toggle(setting_)->identifier) : QString();
}
QString HostSettingToggleModel::footer() const { return toggle(setting_) ? toggle(setting_)->footer : QString(); }

bool HostSettingToggleModel::checked() const {
    const auto* t = toggle(setting_);
    if (!t) return false;
    const auto settings = host() && host()->hostSettings() ? *host()->hostSettings() : mgkit::HostSettings::defaults();
    return settings.*(t->field);
}

void HostSettingToggleModel::setChecked(bool on) {
    const auto* t = toggle(setting_);
    if (!t || !host() || on == checked()) return;
    auto settings = host()->hostSettings().value_or(mgkit::HostSettings::defaults());
    settings.*(t->field) = on;
    run([settings](mgkit::HostModel* h) { return h->setHostSettings(settings); }, [this] { emit valueChanged(); });
    emit valueChanged();
}

void HostSettingToggleModel::reclaim() {
    auto report = std::make_shared<mg_proto::domain::ReclaimReport>();
    run([report](mgkit::HostModel* h) -> QCoro::Task<void> { *report = co_await h->reclaimDiskSpace(); },
        [this, report] {
            reclaimText_ = QStringLiteral("Reclaimed %1 in %2 workspaces").arg(mgkit::fileSize(report->bytes)).arg(report->workspaces);
        });
}

void HostSettingToggleModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::hostSettingsChanged, this, &HostSettingToggleModel::valueChanged);
}

// ---- browser control ----

bool BrowserControlModel::enabled() const { return host() && host()->browserControl() && host()->browserControl()->enabled; }

QString BrowserControlModel::extensionText() const {
    using mg_proto::domain::BrowserExtension;
    if (!host() || !host()->browserControl()) return {};
    switch (host()->browserControl()->extension) {
    case BrowserExtension::Connected: return QStringLiteral("The Chrome extension is connected.");
    case BrowserExtension::Installed: return QStringLiteral("The Chrome extension is installed but not connected.");
    case BrowserExtension::Missing: break;
    }
    return QStringLiteral("The Claude in Chrome extension is not installed.");
}

void BrowserControlModel::setEnabled(bool on) {
    if (on == enabled()) return;
    run([on](mgkit::HostModel* h) { return h->setBrowserControl(on); });
}

void BrowserControlModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::browserControlChanged, this, &BrowserControlModel::valueChanged);
}

// ---- host updates ----

QString HostUpdateModel::statusText() const {
    if (!host() || !host()->info()) return {};
    const auto& u = host()->info()->update;
    if (auto words = mgkit::HostUpdateText::progress(u.phase)) return *words;
    if (u.error) return qs(*u.error);
    if (u.available) return mgkit::HostUpdateText::available(*u.available);
    return mgkit::HostUpdateText::version(qs(host()->info()->version));
}

bool HostUpdateModel::canInstall() const {
    return host() && host()->info() && host()->info()->update.available && !mgkit::isBusy(host()->info()->update);
}

void HostUpdateModel::check() {
    run([](mgkit::HostModel* h) { return h->checkForUpdate(); });
}
void HostUpdateModel::install() {
    run([](mgkit::HostModel* h) { return h->installUpdate(true); });
}

void HostUpdateModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::infoChanged, this, &HostUpdateModel::valueChanged);
}

// ---- paired devices ----

QVariantList PairedDevicesModel::devices() const {
    QVariantList out;
    if (!host() || !host()->devices()) return out;
    for (const auto& d : mgkit::sortedDevices(*host()->devices(), thisDevice_.toStdString()))
        out.push_back(QVariantMap{{"publicKey", qs(d.publicKey)},
                                  {"title", qs(mgkit::title(d))},
                                  {"isThisDevice", qs(d.publicKey) == thisDevice_}});
    return out;
}

void PairedDevicesModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::devicesChanged, this, &PairedDevicesModel::valueChanged);
}

// ---- importing projects ----

QStringList ImportProjectsModel::sources() const {
    QStringList out;
    if (host() && host()->info())
        for (auto s : host()->info()->importSources)
            out << (s == mgkit::ImportSource::Orca ? QStringLiteral("orca") : QStringLiteral("paseo"));
    return out;
}

QString ImportProjectsModel::reportText(const mg_proto::domain::ImportReport& r) {
    return QStringLiteral("%1 imported, %2 already there, %3 failed").arg(r.imported.size()).arg(r.existing.size()).arg(r.failed.size());
}

void ImportProjectsModel::importFrom(const QString& source) {
    mgkit::ImportSource from;
    if (source == "orca") from = mgkit::ImportSource::Orca;
    else if (source == "paseo") from = mgkit::ImportSource::Paseo;
    else return;
    auto report = std::make_shared<mg_proto::domain::ImportReport>();
    run([from, report](mgkit::HostModel* h) -> QCoro::Task<void> { *report = co_await h->importProjects(from); },
        [this, report] { report_ = reportText(*report); });
}

void ImportProjectsModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::infoChanged, this, &ImportProjectsModel::valueChanged);
}

// ---- Claude accounts ----

QVariantList ClaudeAccountsModel::logins() const {
    QVariantList out;
    if (!host()) return out;
    for (const auto& e : mgkit::entries(host()->claudeAccounts())) {
        const auto label = e.label();
        out.push_back(QVariantMap{{"id", qs(e.id())}, {"name", label.name}, {"email", label.email}});
    }
    return out;
}

void ClaudeAccountsModel::add(const QString& name) {
    if (name.trimmed().isEmpty()) return;
    QPointer<ClaudeAccountsModel> self(this);
    const std::string hostId = host() ? host()->id() : std::string();
    run([name, self, hostId](mgkit::HostModel* h) -> QCoro::Task<void> {
        auto added = co_await h->addClaudeAccount(name.trimmed().toStdString());
        if (self) self->openTerminal(hostId, added.terminal.id);
    });
}

void ClaudeAccountsModel::logIn(const QString& accountId) {
    QPointer<ClaudeAccountsModel> self(this);
    const std::string hostId = host() ? host()->id() : std::string();
    std::optional<std::string> id;
    if (!accountId.isEmpty()) id = accountId.toStdString();
    run([id, self, hostId](mgkit::HostModel* h) -> QCoro::Task<void> {
        auto terminal = co_await h->logInClaudeAccount(id);
        if (self) self->openTerminal(hostId, terminal.id);
    });
}

void ClaudeAccountsModel::remove(const QString& accountId) {
    if (accountId.isEmpty()) return; // the main login stays
    run([id = accountId.toStdString()](mgkit::HostModel* h) { return h->removeClaudeAccount(id); });
}

void ClaudeAccountsModel::openTerminal(const std::string& hostId, std::uint32_t terminalId) {
    if (!app_) return;
    app_->showChats();
    app_->setSelectedFreeChat(std::nullopt);
    app_->setSelectedFreeTerminal(FreeTerminalSelection{hostId, terminalId});
}

void ClaudeAccountsModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::claudeAccountsChanged, this, &ClaudeAccountsModel::valueChanged);
}

// ---- providers ----

void ProvidersSectionModel::reset() {
    expanded_ = false;
    providers_.clear();
    emit valueChanged();
}

void ProvidersSectionModel::toggle() {
    expanded_ = !expanded_;
    emit valueChanged();
    if (!expanded_) return;
    auto list = std::make_shared<std::vector<mgkit::ProviderInfo>>();
    run([list](mgkit::HostModel* h) -> QCoro::Task<void> { *list = co_await h->providers(false); },
        [this, list] {
            providers_.clear();
            for (const auto& p : *list)
                providers_.push_back(QVariantMap{{"id", qs(p.config.id)},
                                                 {"name", qs(p.config.name)},
                                                 {"enabled", p.config.enabled},
                                                 {"available", p.available}});
            emit valueChanged();
        });
}

} // namespace mgdesktop
