/*
 * Follows one host for a settings section, and turns a toggle change into a full settings record
 * sent to that host. A row's setChecked goes through run, which counts the request and keeps its
 * failure text, to the host's single HostSettingsWriter, which edits the newest record and awaits
 * the answer. The way back runs in reverse: the writer settles its pending record, run updates
 * error and busy, and the row has its stored value read again. A generation number covers answers
 * that arrive after a host switch, and QPointers cover objects destroyed during a wait.
 */
#include "MGUI/Settings/HostSettingSection.hpp"

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Records/Host.hpp"

namespace mgui {

void HostSectionModel::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    // Drops every connection from the old host to this object, including those a subclass made in
    // follow(), so follow() needs no counterpart that undoes it.
    if (host_) disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    // Requests still out carry the old number and return early in run without lowering busy_,
    // which is why busy_ is zeroed here. With two out, busy_ goes 2 to 0; a request to the new
    // host makes it 1, and the two late answers leave it at 1.
    ++generation_;
    error_.clear();
    busy_ = 0;
    reset();
    if (host_) {
        connect(host_, &mgkit::HostModel::stateChanged, this, &HostSectionModel::stateChanged);
        connect(host_, &mgkit::HostModel::infoChanged, this, &HostSectionModel::valueChanged);
        follow(host_);
    }
    emit hostChanged();
    emit stateChanged();
    emit valueChanged();
}

void HostSectionModel::setError(const QString& e) {
    if (e == error_) return;
    error_ = e;
    emit stateChanged();
}

// The task starts at once and runs up to its first suspension. Its lambda captures nothing and
// takes everything as parameters, because parameters live in the coroutine frame while captures
// would die with the lambda when run returns. Keeping `work` there also keeps alive the captures
// of a `work` that is itself a coroutine.
void HostSectionModel::run(std::function<QCoro::Task<void>(mgkit::HostModel*)> work, Clears clears,
                           std::function<void()> done, std::function<void()> ended) {
    if (!host_) return;
    if (clears == Clears::AtStart) error_.clear();
    ++busy_;
    emit stateChanged();
    auto task = [](QPointer<HostSectionModel> self, QPointer<mgkit::HostModel> host, unsigned generation,
                   std::function<QCoro::Task<void>(mgkit::HostModel*)> work, std::function<void()> done,
                   std::function<void()> ended) -> QCoro::Task<void> {
        std::optional<QString> failure;
        try {
            if (!host) throw mgkit::HostConnectionError::closed();
            co_await work(host.data());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Nothing of the section may be touched before this check. `done` and `ended` run after
        // it, so they may capture the section's `this`; for a dropped answer neither is called.
        if (!self || self->generation_ != generation) co_return;
        --self->busy_;
        if (failure) self->error_ = *failure;
        else {
            // Clears in both modes: under AtStart an overlapping request may have failed since
            // this one started.
            self->error_.clear();
            if (done) done();
        }
        // Runs after success and failure alike, with busy_ and error_ already up to date.
        if (ended) ended();
        emit self->stateChanged();
    };
    task(this, host_, generation_, std::move(work), std::move(done), std::move(ended));
}

// ---- the writer ----

HostSettingsWriter::HostSettingsWriter(mgkit::HostModel* host) : QObject(host), host_(host) {
    // The host is the QObject parent, so the writer dies with it; code that waits holds the writer
    // through a QPointer.
    setObjectName(QStringLiteral("host-settings-writer"));
}

HostSettingsWriter* HostSettingsWriter::of(mgkit::HostModel* host) {
    if (!host) return nullptr;
    // Looks among the host's direct children by type, so sections that show the same host share
    // one writer and its pending record.
    if (auto* w = host->findChild<HostSettingsWriter*>(QString(), Qt::FindDirectChildrenOnly)) return w;
    return new HostSettingsWriter(host);
}

std::optional<mgkit::HostSettings> HostSettingsWriter::base() const {
    if (pending_) return pending_;
    return host_ ? host_->hostSettings() : std::nullopt;
}

// Throws when the host is gone or its settings have not been loaded, since there is then no full
// record to build on.
QCoro::Task<void> HostSettingsWriter::change(std::function<void(mgkit::HostSettings&)> edit) {
    auto from = base();
    if (!host_ || !from) throw mgkit::HostConnectionError::closed();
    auto settings = *from;
    edit(settings);
    // Compares with the base, not the stored record. Switching a field on and off again before the
    // first answer still sends the second change, because the base already holds "on".
    if (settings == *from) co_return;
    // Set before the wait so that an overlapping change sees it. From {resume off, emojis off},
    // switching on resume sends {on, off}; switching on emojis before the answer sends {on, on}.
    // Two successes take inFlight_ from 2 to 1, where pending_ stays, and to 0, where it is
    // dropped.
    pending_ = settings;
    ++inFlight_;
    QPointer<HostSettingsWriter> self(this);
    // Held until the counters are settled, then rethrown so that run can show its text. The
    // rethrow uses locals alone and works even if the writer is gone.
    std::exception_ptr failure;
    try {
        co_await host_->setHostSettings(settings);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // A refused record is not built on; the last answer hands over to the stored record.
        if (--self->inFlight_ == 0 || failure) self->pending_.reset();
    }
    if (failure) std::rethrow_exception(failure);
}

// ---- toggles ----

const HostSettingToggle& HostSettingToggle::resumeChats() {
    // Built on the first call and kept for the rest of the program, so find() can hand out
    // pointers to it. The last entry is a pointer to member, through which a row reads and writes
    // its field without a switch over keys.
    static const HostSettingToggle t{
        QStringLiteral("resumeChats"),
        QStringLiteral("Resume interrupted chats after a restart"),
        {"resume", "restart", "interrupted", "continue", "deploy", "update", "crash"},
        QStringLiteral("When the host restarts (an update, a deploy, a crash) while chats are working, they continue "
                       "where they left off with an automatic prompt. Only chats interrupted within the last hour; "
                       "never scheduled runs, chats friends started, or turns you stopped."),
        QStringLiteral("resume-chats-toggle"),
        &mgkit::HostSettings::resumeInterruptedChats};
    return t;
}

const HostSettingToggle& HostSettingToggle::pickProjectEmojis() {
    static const HostSettingToggle t{
        QStringLiteral("pickProjectEmojis"),
        QStringLiteral("Pick project emojis automatically"),
        {"emoji", "project", "icon", "automatic", "haiku", "claude"},
        QStringLiteral("Each new project gets an emoji fitting its folder name, from one small Claude Haiku call on the "
                       "host (else a few name keywords). Emojis you choose are kept."),
        QStringLiteral("pick-project-emojis-toggle"),
        &mgkit::HostSettings::pickProjectEmojis};
    return t;
}

const HostSettingToggle& HostSettingToggle::checkForUpdates() {
    static const HostSettingToggle t{
        QStringLiteral("checkForUpdates"),
        mgkit::HostUpdateText::checkAutomatically,
        {"update", "upgrade", "version", "release", "tarball", "automatic"},
        QStringLiteral("The host checks ") + releaseServiceDomain +
            QStringLiteral(" for a newer release at startup and every 6 hours."),
        QStringLiteral("check-for-updates-toggle"),
        &mgkit::HostSettings::checkForUpdates};
    return t;
}

const HostSettingToggle& HostSettingToggle::cloneWorkspaces() {
    static const HostSettingToggle t{
        QStringLiteral("cloneWorkspaces"),
        QStringLiteral("Copy-on-write workspaces"),
        {"clone", "copy-on-write", "cow", "disk", "space", "reclaim", "worktree", "library", "target", "node_modules", "apfs"},
        QStringLiteral("New workspaces share unchanged files with the main checkout until they change, saving disk space "
                       "and Unity reimports."),
        QStringLiteral("clone-workspaces-toggle"),
        &mgkit::HostSettings::cloneWorkspaces};
    return t;
}

// Null for an unknown key. A new toggle must join this list, or its row has empty texts, stays
// unchecked and ignores changes.
const HostSettingToggle* HostSettingToggle::find(const QString& key) {
    for (const auto* t : {&resumeChats(), &pickProjectEmojis(), &checkForUpdates(), &cloneWorkspaces()})
        if (t->key == key) return t;
    return nullptr;
}

void HostSettingRowModel::setSetting(const QString& s) {
    if (s == setting_) return;
    setting_ = s;
    emit valueChanged();
}

QString HostSettingRowModel::title() const {
    const auto* t = HostSettingToggle::find(setting_);
    return t ? t->title : QString();
}
QString HostSettingRowModel::identifier() const {
    const auto* t = HostSettingToggle::find(setting_);
    return t ? t->identifier : QString();
}
QString HostSettingRowModel::footer() const {
    const auto* t = HostSettingToggle::find(setting_);
    return t ? t->footer : QString();
}

bool HostSettingRowModel::checked() const {
    const auto* t = HostSettingToggle::find(setting_);
    // shown() comes first because it proves the record is there to dereference. The value is the
    // stored one, not the writer's pending one.
    return t && shown() && (*host()->hostSettings()).*(t->field);
}

void HostSettingRowModel::setChecked(bool on) {
    const auto* t = HostSettingToggle::find(setting_);
    if (!t || !host()) return;
    auto* writer = HostSettingsWriter::of(host());
    run([writer = QPointer(writer), field = t->field, on](mgkit::HostModel*) -> QCoro::Task<void> {
        if (!writer) throw mgkit::HostConnectionError::closed();
        // Sets one field on whatever base the writer picks, so changes to other fields that are
        // still unanswered are carried along.
        co_await writer->change([field, on](mgkit::HostSettings& s) { s.*field = on; });
    }, Clears::OnSuccess, {}, [this] { emit valueChanged(); });
    // The control shows the stored value until the host answers.
    emit valueChanged();
}

void HostSettingRowModel::follow(mgkit::HostModel* h) {
    connect(h, &mgkit::HostModel::hostSettingsChanged, this, &HostSectionModel::valueChanged);
}

} // namespace mgui
