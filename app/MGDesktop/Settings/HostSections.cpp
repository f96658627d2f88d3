/*
 * Backs the sections of a host's settings page: every section derives from a base that holds the
 * shown host, an error text and a busy flag. Setting a host drops the old connections, lets the
 * section clear itself through reset(), then has follow() connect it to the new host's change
 * signals. Reads go straight to the host model, and most writes pass through run(), which starts a
 * coroutine and compares a generation number before it touches the section again. Section state
 * therefore has to be cleared in reset(), and work that belongs to the shown host goes in the done
 * callback.
 */
#include "MGDesktop/Settings/HostSections.hpp"

#include <algorithm>

#include <QDateTime>
#include <QVariantMap>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Client/Devices.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

namespace {
using mgkit::qs;
} // namespace

void HostSectionModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    // Removes all connections from the old host to this section, including the lambda ones,
    // because follow() makes them with this as the context object. A section that connected with
    // another context would keep hearing the old host.
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    // Requests still running for the old host carry the old number, so run() drops their outcome.
    // That is why busy_ can be cleared below without waiting for them.
    ++generation_;
    error_.clear();
    busy_ = false;
    // Runs with host_ already pointing at the new host, which may be null, so an override that
    // reads host() sees the new one. It comes before follow(), which may fill the state again, as
    // the device list does.
    reset();
    if (host_) {
        connect(host_, &mgkit::HostModel::stateChanged, this, &HostSectionModel::stateChanged);
        follow(host_);
    }
    // Emitted last, so that bindings re-read a section that is already cleared and connected.
    emit hostChanged();
    emit stateChanged();
}

// Without a host nothing happens: neither the work nor the done callback runs and no signal is
// emitted.
void HostSectionModel::run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done,
                           bool keepsError) {
    if (!host_) return;
    if (!keepsError) error_.clear();
    busy_ = true;
    emit stateChanged();
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine copies
    // its parameters into its frame while captures would die with the lambda object. Keeping work
    // in the frame also keeps alive the captures of the coroutine lambdas passed in, until the
    // co_await returns.
    auto task = [](QPointer<HostSectionModel> self, QPointer<mgkit::HostModel> host, unsigned generation,
                   std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done) -> QCoro::Task<void> {
        QString failure;
        try {
            if (!host) throw mgkit::Error(QStringLiteral("The host is gone."));
            co_await work(host.data());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Either the section is gone or it shows another host by now. In both cases busy_ and
        // error_ are no longer this request's to change, and done is skipped.
        if (!self || self->generation_ != generation) co_return;
        self->busy_ = false;
        // On success failure is empty, so this assignment is what clears an error kept by
        // keepsError.
        self->error_ = failure;
        // The done callbacks capture a bare this, so they must stay behind the self check above.
        // They run before the signal below, so a property notified by stateChanged needs no signal
        // of its own.
        if (failure.isEmpty() && done) done();
        emit self->stateChanged();
    };
    // The task is not stored: a QCoro task starts running at the call and goes on after its handle
    // is destroyed. Part of the work may thus have run before run() returns.
    task(this, host_, generation_, std::move(work), std::move(done));
}

// ---- host setting toggles ----

namespace {
// One entry per toggle. The member pointer lets checked() and setChecked() work on any boolean
// setting without a branch for each id, so a new toggle needs just a new entry.
struct ToggleInfo {
    const char* id;
    QString title;
    const char* identifier;
    QString footer;
    bool mgkit::HostSettings::*field;
};
// Built at the first call and not changed afterwards, so the pointers that toggle() hands out stay
// valid.
const std::vector<ToggleInfo>& toggles() {
    static const std::vector<ToggleInfo> list{
        {"resumeChats", QStringLiteral("Resume interrupted chats after a restart"), "resume-chats-toggle",
         QStringLiteral("When the host restarts (an update, a deploy, a crash) while chats are working, they continue "
                        "where they left off with an automatic prompt. Only chats interrupted within the last hour; "
                        "never scheduled runs, chats friends started, or turns you stopped."),
         &mgkit::HostSettings::resumeInterruptedChats},
        {"pickProjectEmojis", QStringLiteral("Pick project emojis automatically"), "pick-project-emojis-toggle",
         QStringLiteral("Each new project gets an emoji fitting its folder name, from one small Claude Haiku call on "
                        "the host (else a few name keywords). Emojis you choose are kept."),
         &mgkit::HostSettings::pickProjectEmojis},
        {"cloneWorkspaces", HostSectionText::cloneWorkspaces, "clone-workspaces-toggle",
         QStringLiteral("New workspaces copy the project's build folders as copy-on-write clones where the disk allows it."),
         &mgkit::HostSettings::cloneWorkspaces},
    };
    return list;
}
// Gives null for an unknown id, which includes the empty setting a model has before one is
// assigned. The getters then return empty texts and false, and setChecked() does nothing.
const ToggleInfo* toggle(const QString& id) {
    for (const auto& t : toggles())
        if (id == QLatin1String(t.id)) return &t;
    return nullptr;
}
} // namespace

void HostSettingToggleModel::setSetting(const QString& s) {
    if (s == setting_) return;
    setting_ = s;
    // The host is the same, but setting, title, identifier and footer use hostChanged as their
    // notify signal, so it has to be emitted for them to be read again.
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

// Does nothing when the value equals the one shown, which may be the default while the host has no
// stored settings.
void HostSettingToggleModel::setChecked(bool on) {
    const auto* t = toggle(setting_);
    if (!t || !host() || on == checked()) return;
    // The request carries the whole settings record, so the edit starts from the stored one to
    // leave the other fields as they are.
    auto settings = host()->hostSettings().value_or(mgkit::HostSettings::defaults());
    settings.*(t->field) = on;
    run([settings](mgkit::HostModel* h) { return h->setHostSettings(settings); }, [this] { emit valueChanged(); });
    // Emitted without waiting for the answer, so that a bound control reads checked() again, which
    // comes from the host model and not from the click.
    emit valueChanged();
}

void HostSettingToggleModel::reclaim() {
    // Shared between the two callbacks: the work fills it and the done callback reads it, which
    // happens only after the work succeeded. importFrom() and the provider list pass their results
    // the same way.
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

// Empty while the host has reported no browser state. Missing leaves the switch and shares the
// last text with any value that has no case.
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
    // enabled() is also false while no state is known, so switching off in that situation sends
    // nothing.
    if (on == enabled()) return;
    run([on](mgkit::HostModel* h) { return h->setBrowserControl(on); });
}

void BrowserControlModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::browserControlChanged, this, &BrowserControlModel::valueChanged);
}

// ---- host updates ----

QString HostUpdateModel::statusText() const {
    // The order of the checks decides which text wins: a running phase, then an error, then an
    // available version, then the installed version. With both an error and an available version
    // the error shows, while canInstall() can still be true.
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

PairedDevicesModel::PairedDevicesModel(QObject* parent) : HostSectionModel(parent) {
    using Device = mgkit::Device;
    // Compares with the shown host at the moment a row is read, so the lambda holds no copy of the
    // key. It is false for all devices without a host.
    auto isMine = [this](const Device& d) { return host() && d.publicKey == host()->devicePublicKey(); };
    rows_ = new mgkit::RecordList<Device>(
        [](const Device& d) { return qs(d.publicKey); },
        {{"title", [](const Device& d) { return QVariant(qs(mgkit::title(d))); }},
         {"displayName", [](const Device& d) { return QVariant(qs(mgkit::displayName(d))); }},
         {"isThisDevice", [isMine](const Device& d) { return QVariant(isMine(d)); }},
         {"detail",
          [this, isMine](const Device& d) {
              // Falls back to the system clock while setNow() has not supplied another one.
              const std::int64_t now = now_ ? now_() : QDateTime::currentMSecsSinceEpoch();
              return QVariant(isMine(d) ? HostSectionText::thisDevice : lastSeenText(d.lastSeenAt, now));
          }}},
        this);
}

QVariantList PairedDevicesModel::devices() const {
    QVariantList out;
    for (int i = 0; i < rows_->count(); ++i) out << rows_->get(i);
    return out;
}

// Syncing with an empty vector while disconnected removes the rows, so a lost connection does not
// leave an outdated list on screen.
void PairedDevicesModel::refresh() {
    // Listed only while the host is connected.
    rows_->sync(host() && host()->isConnected() ? host()->sortedDevices() : std::vector<mgkit::Device>{});
}

QString PairedDevicesModel::identifier() const {
    return QStringLiteral("devices-") + (host() ? host()->hostNameText() : QString());
}

// Works on elapsed time, not calendar days: 25 hours ago is "yesterday" whatever the date.
// Divisions round down, so 90 minutes give 5,400,000 / 3,600,000 = 1, "1 hour ago". 13 days give
// "last week" and 14 days "2 weeks ago"; a month counts as 30 days, so 364 days give "12 months
// ago".
QString PairedDevicesModel::lastSeenText(std::int64_t lastSeenAtMs, std::int64_t nowMs) {
    const std::int64_t ago = nowMs - lastSeenAtMs;
    // The singular matters just for minutes and hours. The larger units start at 2, because their
    // first span has its own words such as "yesterday" or "last week".
    auto count = [](std::int64_t n, const char* unit) {
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
    };
    constexpr std::int64_t minute = 60'000, hour = 60 * minute, day = 24 * hour;
    QString when;
    if (ago < minute) when = QStringLiteral("now"); // also a clock a little ahead of ours
    else if (ago < hour) when = count(ago / minute, "minute");
    else if (ago < day) when = count(ago / hour, "hour");
    else if (ago < 2 * day) when = QStringLiteral("yesterday");
    else if (ago < 7 * day) when = count(ago / day, "day");
    else if (ago < 30 * day) when = ago < 14 * day ? QStringLiteral("last week") : count(ago / (7 * day), "week");
    else if (ago < 365 * day) when = ago < 60 * day ? QStringLiteral("last month") : count(ago / (30 * day), "month");
    else when = ago < 2 * 365 * day ? QStringLiteral("last year") : count(ago / (365 * day), "year");
    return QStringLiteral("Last seen ") + when;
}

// Does not use run(), so a background reload neither sets busy nor clears the message of a failed
// revocation.
void PairedDevicesModel::load() {
    if (!host() || !host()->isConnected()) return;
    auto task = [](QPointer<mgkit::HostModel> host) -> QCoro::Task<void> {
        try {
            co_await host->loadDevices();
        } catch (const std::exception&) {
            // The list stays as it was.
        }
    };
    task(host());
}

void PairedDevicesModel::revoke(const QString& publicKey) {
    if (!host() || !host()->devices()) return;
    const auto& list = *host()->devices();
    auto it = std::find_if(list.begin(), list.end(), [&](const mgkit::Device& d) { return qs(d.publicKey) == publicKey; });
    if (it == list.end()) return;
    // The device is copied into the request, since the host's list may change before the answer
    // arrives. The row itself goes when devicesChanged leads to refresh().
    run([device = *it](mgkit::HostModel* h) { return h->revokeDevice(device); }, {}, true);
}

void PairedDevicesModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::devicesChanged, this, &PairedDevicesModel::refresh);
    // The identifier carries the host's name.
    connect(h, &mgkit::HostModel::infoChanged, this, &PairedDevicesModel::valueChanged);
    // The list shows while the host is connected, and each showing asks for it again.
    connect(h, &mgkit::HostModel::stateChanged, this, [this, h] {
        // stateChanged can arrive without a change of connection, so the list is requested only on
        // the step from disconnected to connected.
        const bool connected = h->isConnected();
        if (connected && !wasConnected_) load();
        wasConnected_ = connected;
        refresh();
        emit valueChanged();
    });
    // Recorded before the first load, so that a later stateChanged on an already connected host
    // does not load a second time.
    wasConnected_ = h->isConnected();
    refresh();
    load();
}

// ---- agent sleep ----

const std::vector<AgentSleepModel::Choice>& AgentSleepModel::sleepAfterChoices() {
    // The position in this list is the picker's index. sleepAfterTexts(), sleepAfterIndex() and
    // setSleepAfterIndex() all depend on the same order.
    static const std::vector<Choice> list{{300, QStringLiteral("5 min")},   {900, QStringLiteral("15 min")},
                                          {1800, QStringLiteral("30 min")}, {3600, QStringLiteral("1 h")},
                                          {7200, QStringLiteral("2 h")},    {21600, QStringLiteral("6 h")}};
    return list;
}

QStringList AgentSleepModel::sleepAfterTexts() const {
    QStringList out;
    for (const auto& c : sleepAfterChoices()) out << c.text;
    return out;
}

int AgentSleepModel::sleepAfterIndex() const {
    if (!shown()) return -1;
    const auto& choices = sleepAfterChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].seconds == host()->hostSettings()->sleepAfterSecs) return static_cast<int>(i);
    return -1;
}

// With 5 stored, a first step sends 6 and keeps it in pending_. A second step before the answer
// starts from 6 and sends 7, where the stored 5 would have given 6 again.
void AgentSleepModel::change(const std::function<void(mgkit::HostSettings&)>& edit) {
    if (!shown()) return;
    auto settings = pending_.value_or(*host()->hostSettings());
    const auto before = settings;
    edit(settings);
    // An edit that changes nothing sends no request and leaves the count of open requests alone.
    if (settings == before) return;
    // The record and the count must be set before run(), because the work starts inside that call
    // and its end lowers the count.
    pending_ = settings;
    ++inFlight_;
    QPointer<AgentSleepModel> self(this);
    run(
        [settings, self, generation = sends_](mgkit::HostModel* h) -> QCoro::Task<void> {
            // However the request ends, the last one answered forgets what was sent.
            struct Answered {
                QPointer<AgentSleepModel> model;
                unsigned generation;
                // A destructor covers success, an exception from the request and the destruction
                // of the coroutine alike. The pending record goes when the count reaches zero;
                // after a failure the next change therefore builds on the stored settings again.
                ~Answered() {
                    // The generation check keeps a request sent before reset() from lowering the
                    // count of requests for the host shown now.
                    if (model && model->sends_ == generation && model->inFlight_ > 0 && --model->inFlight_ == 0)
                        model->pending_.reset();
                }
            } answered{self, generation};
            co_await h->setHostSettings(settings);
        },
        {}, true);
}

void AgentSleepModel::setAgentSleep(bool on) {
    change([on](mgkit::HostSettings& s) { s.agentSleep = on; });
}

void AgentSleepModel::setMaxAwakeAgents(int count) {
    if (!agentSleep()) return; // the limits follow the host's switch
    // Clamping comes before the comparison in change(): 80 becomes 50, and sends nothing if 50 is
    // already the current value.
    const auto n = static_cast<std::uint32_t>(std::clamp(count, minAwake, maxAwake));
    change([n](mgkit::HostSettings& s) { s.maxAwakeAgents = n; });
}

void AgentSleepModel::step(int by) {
    if (!agentSleep()) return;
    // agentSleep() above implies that the settings are loaded, so the optional can be dereferenced
    // here.
    const auto from = pending_.value_or(*host()->hostSettings()).maxAwakeAgents;
    // The stored value is unsigned and may exceed the limit, so it is capped before the cast to
    // int. From 200 a step down gives 50 - 1 = 49, and a step up gives 51, which
    // setMaxAwakeAgents() clamps to 50. A step of 0 counts as down.
    setMaxAwakeAgents(static_cast<int>(std::min<std::uint32_t>(from, maxAwake)) + (by > 0 ? 1 : -1));
}

void AgentSleepModel::setSleepAfterIndex(int index) {
    const auto& choices = sleepAfterChoices();
    // The negative check has to come before the cast, since -1, the index for no match, would turn
    // into a huge unsigned number.
    if (!agentSleep() || index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    const auto seconds = choices[static_cast<std::size_t>(index)].seconds;
    change([seconds](mgkit::HostSettings& s) { s.sleepAfterSecs = seconds; });
}

void AgentSleepModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::hostSettingsChanged, this, &AgentSleepModel::valueChanged);
}

void AgentSleepModel::reset() {
    pending_.reset();
    inFlight_ = 0;
    // Requests still open for the earlier host hold the old number, so their end no longer touches
    // the fresh count and record.
    ++sends_;
    emit valueChanged();
}

// ---- importing projects ----

QStringList ImportProjectsModel::sources() const {
    QStringList out;
    if (host() && host()->info())
        for (auto s : host()->info()->importSources)
            out << (s == mgkit::ImportSource::Orca ? QStringLiteral("orca") : QStringLiteral("paseo"));
    return out;
}

QString ImportProjectsModel::buttonTitle(const QString& source) { return QStringLiteral("Import from ") + source; }

QVariantList ImportProjectsModel::buttons() const {
    QVariantList out;
    for (const auto& source : sources()) out << QVariantMap{{"source", source}, {"title", buttonTitle(source)}};
    return out;
}

QString ImportProjectsModel::reportText(const mg_proto::domain::ImportReport& r) {
    return QStringLiteral("%1 imported, %2 already there, %3 failed").arg(r.imported.size()).arg(r.existing.size()).arg(r.failed.size());
}

// Takes the same words that sources() hands out, compared exactly; any other word sends nothing.
void ImportProjectsModel::importFrom(const QString& source) {
    mgkit::ImportSource from;
    if (source == "orca") from = mgkit::ImportSource::Orca;
    else if (source == "paseo") from = mgkit::ImportSource::Paseo;
    else return;
    auto report = std::make_shared<mg_proto::domain::ImportReport>();
    // The earlier report stays visible until an import succeeds. The done callback emits nothing,
    // because report is notified by the stateChanged that run() emits right after it.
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
    // Taken when the request starts, so that the terminal opens on the host that was asked, even
    // if the section shows another one by the time of the answer.
    const std::string hostId = host() ? host()->id() : std::string();
    run([name, self, hostId](mgkit::HostModel* h) -> QCoro::Task<void> {
        auto added = co_await h->addClaudeAccount(name.trimmed().toStdString());
        // Called within the work and not as a done callback, so changing the shown host meanwhile
        // does not stop the terminal from opening. This path is not covered by the check in run(),
        // hence its own test of self.
        if (self) self->openTerminal(hostId, added.terminal.id);
    });
}

void ClaudeAccountsModel::logIn(const QString& accountId) {
    QPointer<ClaudeAccountsModel> self(this);
    const std::string hostId = host() ? host()->id() : std::string();
    // Stays unset for the main login, whose id in logins() is the empty string.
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

// Does nothing until an app model has been set; the login request itself has been sent by then.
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

QString ProvidersSectionModel::toggleTitle() const {
    return expanded_ ? HostSectionText::hideProviders : HostSectionText::showProviders;
}

// Both remarks can appear together: a provider "X" that is off and missing reads "X (off) — not
// installed".
QString ProvidersSectionModel::rowText(const QString& name, bool enabled, bool available) {
    return name + (enabled ? QString() : QStringLiteral(" (off)")) + (available ? QString() : QStringLiteral(" \u2014 not installed"));
}

void ProvidersSectionModel::reset() {
    expanded_ = false;
    providers_.clear();
    emit valueChanged();
}

// The section opens at once and shows the rows of the last load until the new list arrives.
// Collapsing sends nothing and keeps the rows, and it does not cancel a load that is under way.
void ProvidersSectionModel::toggle() {
    expanded_ = !expanded_;
    emit valueChanged();
    if (!expanded_) return;
    auto list = std::make_shared<std::vector<mgkit::ProviderInfo>>();
    run([list](mgkit::HostModel* h) -> QCoro::Task<void> { *list = co_await h->providers(false); },
        [this, list] {
            // Cleared here and not when the request starts, so a failed load leaves the earlier
            // rows in place.
            providers_.clear();
            for (const auto& p : *list)
                providers_.push_back(QVariantMap{{"id", qs(p.config.id)},
                                                 {"name", qs(p.config.name)},
                                                 {"enabled", p.config.enabled},
                                                 {"available", p.available},
                                                 {"text", rowText(qs(p.config.name), p.config.enabled, p.available)}});
            // Needed in addition to the signal from run(), because providers is notified by
            // valueChanged and not by stateChanged.
            emit valueChanged();
        });
}

} // namespace mgdesktop
