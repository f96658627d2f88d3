/*
 * Holds what is typed into the friends sheets and turns it into controller calls. Model and host
 * changes as well as search and project replies end in update(), which resets the form when the
 * open sheet differs from shown_, rebuilds the three row lists and emits changed() so that QML
 * reads the derived properties again. Replies carry the generation they were started under and are
 * dropped once that number has moved on. An embedded form ignores the model's sheet and works as a
 * handle form over hosts. ask(), accept() and create() check their preconditions again and hand
 * done() to the controller as the step that ends the form.
 */
#include "MGDesktop/Friends/FriendSheetForm.hpp"

#include <set>

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

namespace {
using mgkit::qs;
using Case = mgkit::FriendsSheet::Case;
} // namespace

// The role names here and the value lists built in update() must keep the same order, since values
// are matched to roles by position. The lists are children of the form and go with it.
FriendSheetForm::FriendSheetForm(QObject* parent)
    : FriendsPart(parent), results_(new FriendRows({"handle", "title", "added", "name"}, this)),
      projects_(new FriendRows({"line"}, this)), hosts_(new FriendRows({"name"}, this)) {}

void FriendSheetForm::setEmbedded(bool embedded) {
    if (embedded == embedded_) return;
    embedded_ = embedded;
    emit inputsChanged();
    update();
}

void FriendSheetForm::setOnlyHostId(const QString& id) {
    if (id == onlyHostId_) return;
    onlyHostId_ = id;
    emit inputsChanged();
    // The error line is shared through the friends model, so a failure from the previous host
    // would otherwise show under the new one.
    if (app_ && embedded_) friends().clearError();
    update();
}

// Points into the model's own sheet, so the result must not be kept across a setSheet() or a
// co_await. It is null for an embedded form, without an app model, and with no sheet open.
const mgkit::FriendsSheet* FriendSheetForm::sheet() const {
    if (embedded_ || !app_ || !friends().sheet()) return nullptr;
    return &*friends().sheet();
}

void FriendSheetForm::update() {
    const auto* s = sheet();
    // Sheets are compared by value, so an update for some other reason leaves the typed text
    // alone. shown_ is set before opened() because opened() reads it and can lead back into
    // update(), which must then see no new sheet. Closing only empties shown_; the fields are
    // reset at the next opening.
    if (!embedded_ && (s ? std::optional(*s) : std::nullopt) != shown_) {
        shown_ = s ? std::optional(*s) : std::nullopt;
        if (shown_) opened();
    }
    std::vector<FriendRows::Row> results, projects, hosts;
    if (app_) {
        const auto& dir = directory();
        // Handles that count as added: friends, requests already sent, and the user's own. A found
        // "fox" that is already a friend gives the row "fox", "@fox", true, "add-friend-fox".
        std::set<std::string> known;
        for (const auto& f : dir.friends()) known.insert(f.handle);
        for (const auto& r : dir.outgoingRequests())
            if (r.handle) known.insert(*r.handle);
        if (auto a = dir.account()) known.insert(a->handle);
        for (const auto& h : searchResults_)
            results.push_back({qs(h), {qs(h), QStringLiteral("@") + qs(h), known.contains(h), QStringLiteral("add-friend-") + qs(h)}});
        if (loadedProjects_)
            for (const auto& p : *loadedProjects_) projects.push_back({qs(mgkit::id(p)), {mgkit::line(p)}});
        // Rows keep the order of formHosts(), which setHostIndex() relies on when it turns a row
        // number back into a host.
        for (auto* h : formHosts()) hosts.push_back({qs(h->id()), {h->hostNameText()}});
    }
    results_->sync(std::move(results));
    projects_->sync(std::move(projects));
    hosts_->sync(std::move(hosts));
    emit changed();
}

// A sheet coming on screen starts empty and without the last failure.
void FriendSheetForm::opened() {
    // Raised first, so that an invite or project reply still on its way for the former sheet no
    // longer matches.
    ++generation_;
    query_.clear();
    email_.clear();
    message_.clear();
    handle_.clear();
    handleEmail_.clear();
    invited_.reset();
    searchResults_.clear();
    loadedProjects_.reset();
    projectId_.reset();
    hostId_.reset();
    searchTimer_.reset();
    friends().clearError();
    if (shown_->kind == Case::ask) loadProjects(generation_);
}

QString FriendSheetForm::kind() const {
    if (embedded_) return QStringLiteral("createHandle");
    const auto* s = sheet();
    return s ? mgkit::rawValue(s->kind) : QString();
}

QString FriendSheetForm::title() const {
    const auto* s = sheet();
    if (!s) return {};
    switch (s->kind) {
    case Case::addFriend: return QStringLiteral("Add Friend");
    case Case::ask: return QStringLiteral("Ask @") + qs(s->handle);
    case Case::invite: return QStringLiteral("Friend Invite");
    case Case::createHandle: return QStringLiteral("Create Handle");
    }
    return {};
}

QString FriendSheetForm::errorText() const {
    // An embedded form has an error line only when it is bound to one host; over all connected
    // hosts the text stays empty.
    const bool ownLine = sheet() || (embedded_ && !onlyHostId_.isEmpty());
    return ownLine && app_ ? friends().errorText() : QString();
}

// ---- add friend ----

void FriendSheetForm::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit changed();
    scheduleSearch();
}

// Only a query left alone for a quarter of a second is sent.
void FriendSheetForm::scheduleSearch() {
    // Raising the number on each edit outdates earlier searches, even ones already sent. After
    // "fo" (1) and "fox" (2), a late reply to 1 finds 2 here and is dropped.
    const auto generation = ++searchGeneration_;
    QPointer<FriendSheetForm> self(this);
    searchTimer_ = clock_->after(std::chrono::milliseconds(250), [self, generation] {
        if (self) self->runSearch(generation);
    });
}

QCoro::Task<void> FriendSheetForm::runSearch(std::uint64_t generation) {
    if (!app_) co_return;
    QPointer<FriendSheetForm> self(this);
    // Copied into the coroutine, because query_ may change or the form may be deleted while the
    // reply is awaited.
    const auto query = query_;
    auto found = co_await controller().search(query);
    if (!self || generation != self->searchGeneration_) co_return;
    self->searchResults_ = std::move(found);
    self->update();
}

void FriendSheetForm::setEmail(const QString& email) {
    if (email == email_) return;
    email_ = email;
    emit changed();
}

QString FriendSheetForm::invitedFooter() const {
    return invited_ ? QStringLiteral("Invited ") + *invited_ + QStringLiteral(".") : QString();
}

void FriendSheetForm::add(int row) {
    // The row comes from QML and may be out of date, so it is checked against the results held
    // now.
    if (!app_ || row < 0 || row >= static_cast<int>(searchResults_.size())) return;
    controller().add(searchResults_[static_cast<std::size_t>(row)]);
}

void FriendSheetForm::sendInvite() {
    if (!app_ || !canSendInvite()) return;
    QPointer<FriendSheetForm> self(this);
    // The footer names the address that was sent, not what the field holds when the reply comes.
    const auto typed = email_;
    const auto generation = generation_;
    controller().invite(typed, [self, typed, generation] {
        if (!self || self->generation_ != generation) return;
        self->invited_ = typed;
        self->email_.clear();
        emit self->changed();
    });
}

// ---- ask ----

QCoro::Task<void> FriendSheetForm::loadProjects(std::uint64_t generation) {
    // Everything needed is read before the co_await, since shown_ may be replaced or the form
    // deleted during it.
    QPointer<FriendSheetForm> self(this);
    QPointer<mgkit::FriendsModel> model = &friends();
    const auto handle = shown_->handle;
    QPointer<mgkit::HostModel> host = directory().friendsHost();
    std::vector<mgkit::FriendProject> loaded;
    // Without a host that holds the account there is nobody to ask: nothing is shared.
    if (host) {
        try {
            loaded = co_await host->friendProjects(handle);
        } catch (const std::exception& e) {
            // loaded stays empty after a failure, so projectsLoaded still turns true and the
            // reason is left in the model's error.
            if (model) model->setError(QString::fromUtf8(e.what()));
        }
    }
    if (!self || self->generation_ != generation) co_return;
    self->loadedProjects_ = std::move(loaded);
    self->update();
}

std::optional<mgkit::FriendProject> FriendSheetForm::chosenProject() const {
    if (!loadedProjects_ || loadedProjects_->empty()) return std::nullopt;
    // The choice is kept as an id, not a row. Without a choice, or with an id that is not in the
    // list, the first project counts as chosen.
    if (projectId_)
        for (const auto& p : *loadedProjects_)
            if (mgkit::id(p) == *projectId_) return p;
    return loadedProjects_->front();
}

int FriendSheetForm::projectIndex() const {
    auto p = chosenProject();
    return p ? projects_->indexOf(qs(mgkit::id(*p))) : -1;
}

void FriendSheetForm::setProjectIndex(int index) {
    if (!loadedProjects_ || index < 0 || index >= static_cast<int>(loadedProjects_->size())) return;
    projectId_ = mgkit::id((*loadedProjects_)[static_cast<std::size_t>(index)]);
    emit changed();
}

void FriendSheetForm::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit changed();
}

// A message of spaces alone does not count; ask() sends the trimmed text.
bool FriendSheetForm::canAsk() const { return chosenProject() && !message_.trimmed().isEmpty(); }

QString FriendSheetForm::noProjectsText() const {
    const auto* s = sheet();
    return s ? QStringLiteral("@") + qs(s->handle) + QStringLiteral(" shares no projects with you yet.") : QString();
}

QString FriendSheetForm::messagePlaceholder() const {
    const auto* s = sheet();
    return s ? QStringLiteral("What would you like to ask @") + qs(s->handle) + QStringLiteral("'s agent?") : QString();
}

void FriendSheetForm::ask() {
    const auto* s = sheet();
    auto project = chosenProject();
    if (!s || s->kind != Case::ask || !project || !canAsk()) return;
    controller().ask(s->handle, *project, message_.trimmed(), done());
}

// ---- invitation and handle ----

std::vector<mgkit::HostModel*> FriendSheetForm::formHosts() const {
    std::vector<mgkit::HostModel*> out;
    if (!app_) return out;
    const auto* s = sheet();
    // Which hosts are offered depends on the mode. Embedded with onlyHostId gives that host,
    // connected or not; embedded without it, or an invitation, gives the connected ones; a
    // createHandle sheet gives the host it names, connected or not. Other sheets get none.
    const bool connectedOnly = embedded_ || (s && s->kind == Case::invite);
    for (auto* h : app_->hosts()->hosts()) {
        if (embedded_ && !onlyHostId_.isEmpty()) {
            if (h->id() == onlyHostId_.toStdString()) out.push_back(h);
            continue;
        }
        if (connectedOnly ? h->isConnected() : (s && s->kind == Case::createHandle && h->id() == s->hostId))
            out.push_back(h);
    }
    return out;
}

mgkit::HostModel* FriendSheetForm::formHost() const {
    const auto all = formHosts();
    if (all.empty()) return nullptr;
    // A chosen host that has dropped out of the list is passed over, and the default below applies
    // again.
    if (hostId_)
        for (auto* h : all)
            if (h->id() == *hostId_) return h;
    const auto* s = sheet();
    // With hosts A (no account) and B (account), an invitation starts on B, where no handle has to
    // be created, while an embedded form starts on A.
    if (s && s->kind == Case::invite)
        for (auto* h : all)
            if (h->account()) return h;
    return all.front();
}

int FriendSheetForm::hostIndex() const {
    auto* h = formHost();
    return h ? hosts_->indexOf(qs(h->id())) : -1;
}

void FriendSheetForm::setHostIndex(int index) {
    const auto all = formHosts();
    if (index < 0 || index >= static_cast<int>(all.size())) return;
    hostId_ = all[static_cast<std::size_t>(index)]->id();
    emit changed();
}

// False also when there is no host at all, so it does not mean that an account exists.
bool FriendSheetForm::needsHandle() const {
    auto* h = formHost();
    return h && !h->account();
}

void FriendSheetForm::setHandle(const QString& handle) {
    // Comparison is done on the lower-case text: "Fox" typed over "fox" changes nothing stored,
    // yet the view must be told to drop the capital.
    const auto lower = handle.toLower();
    if (lower == handle_) {
        if (lower != handle) emit changed(); // the field shows the lower-case text
        return;
    }
    handle_ = lower;
    emit changed();
}

void FriendSheetForm::setHandleEmail(const QString& email) {
    if (email == handleEmail_) return;
    handleEmail_ = email;
    emit changed();
}

QString FriendSheetForm::invitedBy() const {
    const auto* s = sheet();
    return s && s->kind == Case::invite ? QStringLiteral("@") + qs(s->invite.from) + QStringLiteral(" invited you") : QString();
}

QString FriendSheetForm::claimNote() const {
    const auto* s = sheet();
    if (!s || s->kind != Case::invite) return {};
    return QStringLiteral("The name comes from the link; the relay confirms who invited you when you accept.");
}

bool FriendSheetForm::canAccept() const {
    auto* h = formHost();
    if (!h) return false;
    // A handle is required only where the host has no account yet, so accept() may pass an empty
    // one for a host that has.
    return h->account() || mgkit::isValidHandle(handle_);
}

bool FriendSheetForm::canCreate() const { return formHost() && mgkit::isValidHandle(handle_); }

void FriendSheetForm::accept() {
    const auto* s = sheet();
    auto* h = formHost();
    if (!s || s->kind != Case::invite || !h || !canAccept()) return;
    controller().accept(s->invite, h, handle_, handleEmail_, done());
}

void FriendSheetForm::create() {
    auto* h = formHost();
    if (!h || !canCreate()) return;
    controller().createAccount(h, handle_, handleEmail_, done());
}

// An embedded form reports success with finished(). Otherwise the callback holds a copy of the
// sheet and closes it only if the model still shows an equal one, so a late reply cannot close a
// sheet opened since. It guards the model rather than the form, and so works after the form is
// gone. With no sheet shown it is an empty function.
std::function<void()> FriendSheetForm::done() {
    if (embedded_) {
        QPointer<FriendSheetForm> self(this);
        return [self] {
            if (self) emit self->finished();
        };
    }
    if (!shown_) return {};
    QPointer<mgkit::FriendsModel> model = &friends();
    return [model, sheet = *shown_] {
        if (model && model->sheet() == sheet) model->setSheet(std::nullopt);
    };
}

void FriendSheetForm::close() {
    // An embedded form has no sheet of its own, and closing here would shut one that belongs to
    // another form.
    if (app_ && !embedded_) friends().setSheet(std::nullopt);
}

// Read through a CONSTANT property, so no entry may depend on the form's state.
QVariantMap FriendSheetForm::texts() {
    return {
        {"close", QStringLiteral("Close")},
        {"findHeader", QStringLiteral("Find by handle")},
        {"handleLabel", QStringLiteral("Handle")},
        {"handlePlaceholder", QStringLiteral("@handle")},
        {"added", QStringLiteral("Added")},
        {"add", QStringLiteral("Add")},
        {"inviteHeader", QStringLiteral("Invite by email")},
        {"emailLabel", QStringLiteral("Email")},
        {"sendInvite", QStringLiteral("Send Invite")},
        {"sharedHeader", QStringLiteral("Shared projects")},
        {"projectLabel", QStringLiteral("Project")},
        {"messageHeader", QStringLiteral("Message")},
        {"messageLabel", QStringLiteral("Message")},
        {"hostLabel", QStringLiteral("Host")},
        {"inviteSymbol", QStringLiteral("envelope.open")},
        {"createFirst", QStringLiteral("Create your handle first")},
        {"acceptInvite", QStringLiteral("Accept Invite")},
        {"createHeader", QStringLiteral("Create your handle")},
        {"createFooter", QStringLiteral("Friends find you by your handle. Your other hosts can use it too (Settings \u2192 Hosts).")},
        {"createHandle", QStringLiteral("Create Handle")},
        {"handleFieldPlaceholder", QStringLiteral("e.g. tovrin")},
        {"handleEmailLabel", QStringLiteral("Email (optional)")},
    };
}

} // namespace mgdesktop
