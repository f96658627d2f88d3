/*
 * Runs friends actions as coroutines nobody waits for: a method picks the host, copies what it
 * needs into a lambda and hands that to perform, whose wrapper turns an exception into the model's
 * error text. Hosts and the model are held as QPointers, because either can be destroyed while a
 * request is out. Access edits take another path: setAccess records the wanted access in the
 * model's pending entry, and one sendAccess loop for that entry sends it until nothing newer is
 * left.
 */
#include "MGKit/Friends/FriendsController.hpp"

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit {

namespace {

// Takes the work by value, so the lambda and its captures live in this coroutine's frame until the
// request ends; a reference would dangle once perform has returned.
QCoro::Task<void> reporting(QPointer<FriendsModel> model, std::function<QCoro::Task<void>()> work) {
    const QString failure = co_await failureOf(work());
    if (model && !failure.isEmpty()) model->setError(failure);
}

std::optional<std::string> emailOrNone(const QString& email) {
    if (email.isEmpty()) return std::nullopt;
    return email.toStdString();
}

QPointer<HostModel> guarded(HostModel* h) { return QPointer<HostModel>(h); }

// The host, or the connection's own failure when it went meanwhile.
HostModel& live(const QPointer<HostModel>& h) {
    if (!h) throw HostConnectionError::closed();
    return *h;
}

} // namespace

void FriendsController::perform(std::function<QCoro::Task<void>()> work) { reporting(model_, std::move(work)); }

void FriendsController::createAccount(HostModel* host, const QString& handle, const QString& email, Then then) {
    perform([h = guarded(host), handle = trimmedBlanks(handle).toStdString(), email = emailOrNone(email),
             then = std::move(then)]() -> QCoro::Task<void> {
        co_await live(h).createAccount(handle, email);
        if (then) then();
    });
}

void FriendsController::accept(const FriendInvite& invite, HostModel* host, const QString& handle, const QString& email,
                               Then then) {
    perform([h = guarded(host), invite, handle = handle.toStdString(), email = emailOrNone(email),
             then = std::move(then)]() -> QCoro::Task<void> {
        // A failed creation throws, so the invite's token is then not sent. live(h) is asked again
        // after the wait, since the host may have gone during it.
        if (!live(h).account()) co_await live(h).createAccount(handle, email);
        co_await live(h).acceptInvite(invite.token);
        if (then) then();
    });
}

void FriendsController::deleteAccount() {
    auto* h = directory_.friendsHost();
    if (!h) return;
    perform([h = guarded(h)]() -> QCoro::Task<void> { co_await live(h).deleteAccount(); });
}

void FriendsController::add(const std::string& handle) {
    auto* h = directory_.friendsHost();
    if (!h) return;
    perform([h = guarded(h), handle]() -> QCoro::Task<void> { co_await live(h).addFriend(handle); });
}

void FriendsController::invite(const QString& email, Then then) {
    auto* h = directory_.friendsHost();
    // `sends` records whether there was a host at the start. A null pointer inside the task could
    // otherwise mean either "no host, skip the request" or "the host went meanwhile", which has to
    // fail through live.
    perform([h = guarded(h), sends = h != nullptr, email = trimmedBlanks(email).toStdString(),
             then = std::move(then)]() -> QCoro::Task<void> {
        if (sends) co_await live(h).inviteFriend(email);
        if (then) then();
    });
}

void FriendsController::respond(const FriendRequest& request, bool accept) {
    auto* h = directory_.friendsHost();
    if (!h) return;
    perform([h = guarded(h), id = request.id, accept]() -> QCoro::Task<void> {
        co_await live(h).respondToFriendRequest(id, accept);
    });
}

void FriendsController::remove(const std::string& handle) {
    auto* h = directory_.friendsHost();
    // `sends` tells the two null cases apart as in invite. A failed removal throws before the path
    // is cleared, so the friend's page stays open.
    perform([h = guarded(h), sends = h != nullptr, handle, model = model_]() -> QCoro::Task<void> {
        if (sends) co_await live(h).removeFriend(handle);
        if (model) model->setPath({});
    });
}

// A pending entry wins over the host's state, which may still show the old access. An edit has to
// start from this value, or it would undo one that is still on its way.
FriendAccess FriendsController::currentAccess(const HostModel& host, const std::string& handle) const {
    if (model_)
        if (auto* p = model_->pendingAccess(FriendsModel::accessKey(host.id(), handle))) return p->latest;
    if (!host.friends()) return FriendAccess{handle, {}, RunPolicy::Auto};
    return mgkit::access(*host.friends(), handle);
}

void FriendsController::setAccess(const FriendAccess& access, HostModel* host) {
    if (!host || !model_) return;
    const auto key = FriendsModel::accessKey(host->id(), access.handle);
    auto& pending = model_->holdAccess(key, access);
    // holdAccess has already marked the entry dirty, and the loop in sendAccess looks at that mark
    // after its request. Starting a second sender here could let an older access arrive last.
    if (pending.running) return; // the running sender takes it up next
    sendAccess(key, guarded(host));
}

// Example: A is being sent when B and then C are asked for. Both overwrite `latest`, so the loop
// sends C next and B never goes out. After the first wait only locals and parameters are used,
// because the controller may be gone by then.
QCoro::Task<void> FriendsController::sendAccess(std::string key, QPointer<HostModel> host) {
    QPointer<FriendsModel> model = model_;
    // One request at a time, each carrying the newest access asked for.
    while (model) {
        // Looked up afresh in each round, since the entry can be erased during the wait.
        auto* p = model->pendingAccess(key);
        if (!p || !p->dirty) break;
        // Cleared before the request, so that a change made while it is out sets it again and
        // causes another round.
        p->dirty = false;
        p->running = true;
        auto access = p->latest;
        try {
            co_await live(host).setAccess(std::move(access));
        } catch (const std::exception& e) {
            if (!model) co_return;
            // Drops the entry along with any newer change in it, so currentAccess falls back to
            // the host's own state.
            model->dropAccess(key);
            model->setError(QString::fromUtf8(e.what()));
            co_return;
        }
        if (!model) co_return;
        if (auto* q = model->pendingAccess(key)) q->running = false;
    }
    if (!model) co_return;
    // Done: the host's own state shows it once it says so.
    auto* p = model->pendingAccess(key);
    // If the host's state still differs, the entry stays, neither dirty nor running, and keeps
    // showing the wanted access until settleAccess removes it.
    if (p && host && host->friends() && mgkit::access(*host->friends(), p->latest.handle) == p->latest) model->dropAccess(key);
}

void FriendsController::ask(const std::string& handle, const FriendProject& project, const QString& text, Then then) {
    auto* h = directory_.friendsHost();
    // No early return without a friends host: live then throws, and the user sees the failure.
    perform([h = guarded(h), handle, project, text = text.toStdString(), then = std::move(then),
             model = model_]() -> QCoro::Task<void> {
        auto chat = co_await live(h).startFriendChat(handle, project, text);
        if (then) then();
        if (model && h) model->push(FriendsRoute::senderChat(h->id(), chat.session.id));
    });
}

void FriendsController::removeChat(const SenderFriendChat& chat) {
    perform([h = guarded(chat.host), id = chat.chat.session.id, model = model_]() -> QCoro::Task<void> {
        co_await live(h).removeFriendChat(id);
        if (model) model->pop();
    });
}

void FriendsController::approve(const mg_proto::domain::QueuedPrompt& prompt, const OwnerFriendChat& chat) {
    // Only the two ids are copied, because the prompt and chat references need not outlive this
    // call.
    perform([h = guarded(chat.host), sid = chat.session.id, pid = prompt.id]() -> QCoro::Task<void> {
        co_await live(h).approveFriendPrompt(sid, pid);
    });
}

void FriendsController::decline(const mg_proto::domain::QueuedPrompt& prompt, const OwnerFriendChat& chat) {
    perform([h = guarded(chat.host), sid = chat.session.id, pid = prompt.id]() -> QCoro::Task<void> {
        co_await live(h).declineFriendPrompt(sid, pid);
    });
}

QString FriendsController::searchText(const QString& query) {
    // Blanks and "@" off both ends, until neither is left there: "@ @" is no query either.
    auto strip = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('@'); };
    // Only the ends are stripped: " @Ann B@ " becomes "ann b", and a query of nothing but blanks
    // and "@" becomes empty.
    qsizetype from = 0, to = query.size();
    while (from < to && strip(query[from])) ++from;
    while (to > from && strip(query[to - 1])) --to;
    return query.mid(from, to - from).toLower();
}

QCoro::Task<std::vector<std::string>> FriendsController::search(QString query) {
    const auto text = searchText(query);
    auto* h = directory_.friendsHost();
    if (text.isEmpty() || !h) co_return {};
    QPointer<HostModel> host(h);
    try {
        // Awaited inside the try, so that a failure during the request is caught here as well.
        co_return co_await host->searchFriends(text.toStdString());
    } catch (const std::exception&) {
        co_return {};
    }
}

} // namespace mgkit
