/*
 * Builds the page of one friend, named by handle, as three row lists: the chats the friend started
 * here, the chats the user started there, and a flat access form with one section per account
 * host. update reads everything again from the directory and the friends controller and syncs all
 * three. Actions come back as row numbers: chat rows index a new directory query, while access
 * rows carry their own host and project ids. An access edit reads the current access, changes one
 * part and hands the result to the controller.
 */
#include "MGDesktop/Friends/FriendDetail.hpp"

#include <algorithm>

#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/StandardCompare.hpp"
#include "MGKit/Records/StateIcon.hpp"

namespace mgdesktop {

namespace {

using mgkit::qs;
const QString friendLineSeparator = QStringLiteral(" \u00B7 ");
// Shared by both chat lists; update fills the values by position, so the order here and there must
// agree.
const QStringList chatRowRoles{"title", "detail", "pending", "stateIcons", "statesLabel", "name"};

// The chat's state icon stack, as the sidebar draws it: the stack's names and their words.
QVariantList friendChatStates(const mgkit::AgentSession& session) {
    // A pair packed into a list: index 0 holds the icon names and index 1 their label, and update
    // picks them by index.
    const auto stack = mgkit::stateStack(session);
    return {mgkit::stateIconNames(stack), qs(stack.label())};
}

// Every project of the host, as files sort by their display names.
std::vector<mgkit::Project> sortedProjects(const mgkit::HostModel& host) {
    std::vector<mgkit::Project> out;
    for (const auto& [id, p] : host.projects()) out.push_back(p);
    // The sort is stable, so projects whose titles compare equal stay in the order the host lists
    // them.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return mgkit::standardCompare(mgkit::title(a), mgkit::title(b)) < 0;
    });
    return out;
}

} // namespace

// The access list mixes header, project, toggle and footer rows, told apart by kind. Each row
// fills all seven roles and leaves those it has no use for empty or false.
FriendDetail::FriendDetail(QObject* parent)
    : FriendsPart(parent), owner_(new FriendRows(chatRowRoles, this)), sender_(new FriendRows(chatRowRoles, this)),
      access_(new FriendRows({"kind", "title", "hostId", "projectId", "level", "isOn", "name"}, this)) {}

void FriendDetail::setHandle(const QString& handle) {
    if (handle == handle_) return;
    handle_ = handle;
    // An open removal question was about the previous friend; left standing, its confirmation
    // would remove the new one.
    confirmsRemoval_ = false;
    emit inputsChanged();
    update();
}

// The project is reached in two steps, from the session's workspace id to the workspace and from
// there to its project. If either is absent, the project part stays empty. A chat without friend
// data shows the Read level.
QString FriendDetail::ownerDetail(const mgkit::OwnerFriendChat& chat) {
    QString project;
    if (chat.session.workspaceId) {
        const auto& ws = chat.host->workspaces();
        if (auto w = ws.find(*chat.session.workspaceId); w != ws.end()) {
            const auto& ps = chat.host->projects();
            if (auto p = ps.find(w->second.projectId); p != ps.end()) project = mgkit::title(p->second);
        }
    }
    const auto level = chat.session.friend_ ? chat.session.friend_->level : mgkit::AccessLevel::Read;
    return project + friendLineSeparator + chat.host->hostNameText() + friendLineSeparator + mgkit::title(level);
}

// Without an app model or a handle, nothing is gathered and the syncs empty all three lists.
void FriendDetail::update() {
    std::vector<FriendRows::Row> owner, sender, access;
    if (app_ && !handle_.isEmpty()) {
        const auto& dir = directory();
        const auto handle = handle_.toStdString();
        for (const auto& c : dir.ownerFriendChats(handle)) {
            const int pending = c.session.friend_ ? static_cast<int>(c.session.friend_->pendingPrompts.size()) : 0;
            const auto states = friendChatStates(c.session);
            owner.push_back({qs(c.id()), {qs(c.session.title), ownerDetail(c), pending, states[0], states[1],
                                          QStringLiteral("owner-chat-") + qs(c.session.title)}});
        }
        // The pending count is a fixed 0 here: prompts in these chats wait for the friend's
        // approval, while the badge counts those waiting for the user's.
        for (const auto& c : dir.senderFriendChats(handle)) {
            const auto states = friendChatStates(c.chat.session);
            sender.push_back({qs(c.id()), {qs(c.chat.session.title), qs(c.chat.projectName) + friendLineSeparator + qs(c.chat.hostName), 0,
                                           states[0], states[1], QStringLiteral("sender-chat-") + qs(c.chat.session.title)}});
        }
        const auto ctl = controller();
        for (auto* h : dir.accountHosts()) {
            const auto hostId = qs(h->id());
            const auto name = h->hostNameText();
            // Read once for each host, so all rows of its section describe the same access state.
            const auto current = ctl.currentAccess(*h, handle);
            // Row ids start with the host id, which keeps the sections apart. A host h1 with
            // projects p1 and p2 gives h1/header, h1/project/p1, h1/project/p2, h1/toggle and
            // h1/footer, so the next host's header is row 5.
            access.push_back({hostId + QStringLiteral("/header"),
                              {QStringLiteral("header"), QStringLiteral("Access on ") + name, hostId, QString(), QString(), false, QString()}});
            for (const auto& p : sortedProjects(*h)) {
                // A project without a level gets an empty level string and isOn false; the empty
                // string matches the None entry of levelOptions.
                const auto level = mgkit::level(current, p.id);
                access.push_back({hostId + QStringLiteral("/project/") + qs(p.id),
                                  {QStringLiteral("project"), mgkit::label(p), hostId, qs(p.id),
                                   level ? mgkit::rawValue(*level) : QString(), level.has_value(),
                                   QStringLiteral("access-") + mgkit::title(p)}});
            }
            access.push_back({hostId + QStringLiteral("/toggle"),
                              {QStringLiteral("toggle"), QStringLiteral("Approve each message"), hostId, QString(), QString(),
                               current.runPolicy == mgkit::RunPolicy::ApproveEachPrompt,
                               QStringLiteral("approve-each-message-") + name}});
            access.push_back({hostId + QStringLiteral("/footer"),
                              {QStringLiteral("footer"),
                               QStringLiteral("Read only: the agent plans and reads in the main checkout. Read & write: each "
                                              "chat gets its own worktree you can review."),
                               hostId, QString(), QString(), false, QString()}});
        }
    }
    owner_->sync(std::move(owner));
    sender_->sync(std::move(sender));
    access_->sync(std::move(access));
    emit changed();
}

QString FriendDetail::presence() const {
    if (!app_) return {};
    auto f = directory().friendNamed(handle_.toStdString());
    return f ? mgkit::presence(*f) : QStringLiteral("Not your friend");
}

// A chat the user asks for runs on one of the friend's hosts, so a friend without hosts cannot be
// asked.
bool FriendDetail::canAsk() const {
    if (!app_) return false;
    auto f = directory().friendNamed(handle_.toStdString());
    return f && !f->hosts.empty();
}

QVariantList FriendDetail::levelOptions() {
    // The empty value stands for no access. It is what update writes for such a project and what
    // setLevel receives when None is picked.
    QVariantList out{QVariantMap{{"title", QStringLiteral("None")}, {"value", QString()}}};
    for (auto l : mgkit::allAccessLevels) out << QVariantMap{{"title", mgkit::title(l)}, {"value", mgkit::rawValue(l)}};
    return out;
}

QVariantMap FriendDetail::texts() {
    return {
        {"askSymbol", QStringLiteral("bubble.left.and.text.bubble.right")},
        {"ownerHeader", QStringLiteral("Chats they asked me")},
        {"senderHeader", QStringLiteral("Chats I asked them")},
        {"noneYet", QStringLiteral("None yet")},
        {"removeFriend", QStringLiteral("Remove Friend")},
        {"removalMessage", QStringLiteral("Their agents lose access to your projects, and yours to theirs.")},
        {"cancel", QStringLiteral("Cancel")},
        {"badgeHelp", QStringLiteral("Messages waiting for your approval")},
    };
}

void FriendDetail::ask() {
    // canAsk is tested again here, so a press that comes after the friend's last host has gone
    // opens no sheet.
    if (app_ && canAsk()) friends().setSheet(mgkit::FriendsSheet::ask(handle_.toStdString()));
}

void FriendDetail::openOwnerChat(int row) {
    if (!app_) return;
    // The query must give the chats in the order update used, as the row is only a position in it.
    // The result is kept in a local because c below refers into it, and the range check covers a
    // list that became shorter since it was drawn.
    const auto all = directory().ownerFriendChats(handle_.toStdString());
    if (row < 0 || row >= static_cast<int>(all.size())) return;
    const auto& c = all[static_cast<std::size_t>(row)];
    friends().push(mgkit::FriendsRoute::ownerChat(c.host->id(), c.session.id));
}

void FriendDetail::openSenderChat(int row) {
    if (!app_) return;
    const auto all = directory().senderFriendChats(handle_.toStdString());
    if (row < 0 || row >= static_cast<int>(all.size())) return;
    const auto& c = all[static_cast<std::size_t>(row)];
    friends().push(mgkit::FriendsRoute::senderChat(c.host->id(), c.chat.session.id));
}

// Takes the host from the row as drawn instead of counting through the hosts again. Rows of every
// kind carry a host id, so a host found here does not mean the row can be edited; the callers
// check the kind.
mgkit::HostModel* FriendDetail::rowHost(int row) const {
    if (!app_ || row < 0 || row >= access_->count()) return nullptr;
    return app_->hosts()->host(access_->value(row, QStringLiteral("hostId")).toString().toStdString());
}

void FriendDetail::setLevel(int row, const QString& level) {
    auto* h = rowHost(row);
    if (!h || access_->value(row, QStringLiteral("kind")).toString() != QLatin1String("project")) return;
    auto ctl = controller();
    // The edit starts from the access as it is now, not from the level the row shows, so a change
    // made since the last update is not undone by old row data.
    const auto current = ctl.currentAccess(*h, handle_.toStdString());
    const auto projectId = access_->value(row, QStringLiteral("projectId")).toString().toStdString();
    ctl.setAccess(mgkit::setting(current, mgkit::accessLevelFrom(level), projectId), h);
}

void FriendDetail::setApproves(int row, bool on) {
    auto* h = rowHost(row);
    if (!h || access_->value(row, QStringLiteral("kind")).toString() != QLatin1String("toggle")) return;
    auto ctl = controller();
    const auto current = ctl.currentAccess(*h, handle_.toStdString());
    // update shows the toggle as on only for ApproveEachPrompt, so the two mappings must stay in
    // step.
    ctl.setAccess(mgkit::withRunPolicy(current, on ? mgkit::RunPolicy::ApproveEachPrompt : mgkit::RunPolicy::Auto), h);
}

// Removal takes two calls. This one only raises the flag; confirmRemoval or cancelRemoval lowers
// it, and nothing is sent before the confirmation.
void FriendDetail::askRemoval() {
    confirmsRemoval_ = true;
    emit changed();
}

void FriendDetail::confirmRemoval() {
    // Lowered and announced before the removal starts, so the question closes however the request
    // ends.
    confirmsRemoval_ = false;
    emit changed();
    if (app_) controller().remove(handle_.toStdString());
}

void FriendDetail::cancelRemoval() {
    confirmsRemoval_ = false;
    emit changed();
}

} // namespace mgdesktop
