#pragma once
// Every friends action of the screens, on the host it belongs to: the one named, or the friends
// host (the first connected host that holds the account). Each action returns at once; its task
// stores a failure in the model's error and then skips the rest (no completion, no navigation).
// It holds no state of its own: build one whenever it is needed.

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Friends/FriendsModel.hpp"

namespace mgkit {

class HostDirectory;

class FriendsController {
public:
    using Then = std::function<void()>;
    FriendsController(HostDirectory& directory, FriendsModel* model) : directory_(directory), model_(model) {}

    // The handle trimmed of spaces and tabs; an empty e-mail is none.
    void createAccount(HostModel* host, const QString& handle, const QString& email, Then then = {});
    // Creates the host's account first when it has none (the handle as typed), then accepts.
    void accept(const FriendInvite& invite, HostModel* host, const QString& handle, const QString& email, Then then = {});
    void deleteAccount();
    void add(const std::string& handle);
    // Calls `then` also when no host holds the account.
    void invite(const QString& email, Then then = {});
    void respond(const FriendRequest& request, bool accept);
    // Returns to the list also when no host holds the account.
    void remove(const std::string& handle);
    // Sends the access built on the changes still on the way to that host, one request at a time.
    void setAccess(const FriendAccess& access, HostModel* host);
    // The access the editor shows: the one asked for while changes are on the way, else the host's.
    FriendAccess currentAccess(const HostModel& host, const std::string& handle) const;
    // Starts the chat through the friends host, then `then`, then opens its page.
    void ask(const std::string& handle, const FriendProject& project, const QString& text, Then then = {});
    // Forgets the chat on the user's host, then leaves its page.
    void removeChat(const SenderFriendChat& chat);
    void approve(const mg_proto::domain::QueuedPrompt& prompt, const OwnerFriendChat& chat);
    void decline(const mg_proto::domain::QueuedPrompt& prompt, const OwnerFriendChat& chat);

    // The handles the friends host finds: the query trimmed of blanks and "@" and lower-cased.
    // Never fails: empty without a query, without a friends host or when the search fails.
    QCoro::Task<std::vector<std::string>> search(QString query);
    static QString searchText(const QString& query);

    // Runs the work; its failure becomes the model's error.
    void perform(std::function<QCoro::Task<void>()> work);

private:
    QCoro::Task<void> sendAccess(std::string key, QPointer<HostModel> host);

    HostDirectory& directory_;
    QPointer<FriendsModel> model_;
};

} // namespace mgkit
