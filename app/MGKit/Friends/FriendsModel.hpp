#pragma once
// The friends screen's navigation and presentation state: the pushed pages, the open sheet, the
// last failure and the account-deletion confirmation. One instance lives as long as the app.
// Writing a value equal to the held one notifies nobody.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "MGKit/Friends/FriendInvite.hpp"
#include "MGKit/Friends/FriendRecords.hpp"

namespace mgkit {

class HostModel;

struct FriendsRoute {
    enum class Case : std::uint8_t { friendPage, ownerChat, senderChat };
    Case kind = Case::friendPage;
    std::string handle;    // friendPage
    std::string hostId;    // the chats
    std::string sessionId; // the chats

    static FriendsRoute friendOf(std::string handle) { return {Case::friendPage, std::move(handle), {}, {}}; }
    static FriendsRoute ownerChat(std::string hostId, std::string sessionId) {
        return {Case::ownerChat, {}, std::move(hostId), std::move(sessionId)};
    }
    static FriendsRoute senderChat(std::string hostId, std::string sessionId) {
        return {Case::senderChat, {}, std::move(hostId), std::move(sessionId)};
    }
    friend bool operator==(const FriendsRoute&, const FriendsRoute&) = default;
};

struct FriendsSheet {
    enum class Case : std::uint8_t { addFriend, ask, invite, createHandle };
    Case kind = Case::addFriend;
    std::string handle; // ask
    FriendInvite invite; // invite
    std::string hostId; // createHandle

    static FriendsSheet addFriend() { return {}; }
    static FriendsSheet ask(std::string handle) { return {Case::ask, std::move(handle), {}, {}}; }
    static FriendsSheet inviteFrom(FriendInvite invite) { return {Case::invite, {}, std::move(invite), {}}; }
    static FriendsSheet createHandle(std::string hostId) { return {Case::createHandle, {}, {}, std::move(hostId)}; }
    friend bool operator==(const FriendsSheet&, const FriendsSheet&) = default;
};

// "addFriend", "ask", "invite" or "createHandle".
QString rawValue(FriendsSheet::Case kind);

class FriendsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool confirmsAccountDeletion READ confirmsAccountDeletion WRITE setConfirmsAccountDeletion NOTIFY
                   confirmsAccountDeletionChanged)

public:
    explicit FriendsModel(QObject* parent = nullptr);

    const std::vector<FriendsRoute>& path() const noexcept { return path_; }
    void setPath(std::vector<FriendsRoute> path);
    void push(FriendsRoute route);
    // Drops the last page; nothing when none is pushed.
    void pop();
    // The one route, or the list itself.
    void show(std::optional<FriendsRoute> route);
    // The page of a chat on the host, or the list when the chat is neither kind.
    void show(const std::optional<std::string>& sessionId, const HostModel* host);
    // A chat a friend started there, else one the host follows on a friend's host, else none.
    static std::optional<FriendsRoute> routeOf(const std::string& sessionId, const HostModel& host);

    const std::optional<FriendsSheet>& sheet() const noexcept { return sheet_; }
    void setSheet(std::optional<FriendsSheet> sheet);

    const std::optional<QString>& error() const noexcept { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    bool hasError() const { return error_.has_value(); }
    void setError(std::optional<QString> error);
    Q_INVOKABLE void clearError() { setError(std::nullopt); }

    bool confirmsAccountDeletion() const noexcept { return confirmsAccountDeletion_; }
    void setConfirmsAccountDeletion(bool on);

    // A friend's access on a host as last asked for, while its changes are on the way: each
    // change builds on it, so two quick changes never undo each other.
    struct PendingAccess {
        FriendAccess latest;
        bool dirty = false;   // not sent yet
        bool running = false; // a request is out
    };
    static std::string accessKey(const std::string& hostId, const std::string& handle) { return hostId + "/" + handle; }
    PendingAccess* pendingAccess(const std::string& key);
    PendingAccess& holdAccess(const std::string& key, FriendAccess access);
    void dropAccess(const std::string& key);
    // Forgets the changes the host has answered: its friends state shows them from now on.
    void settleAccess();

signals:
    void pathChanged();
    void sheetChanged();
    void errorChanged();
    void confirmsAccountDeletionChanged();
    void pendingAccessChanged();

private:
    std::vector<FriendsRoute> path_;
    std::optional<FriendsSheet> sheet_;
    std::optional<QString> error_;
    bool confirmsAccountDeletion_ = false;
    std::map<std::string, PendingAccess> pendingAccess_;
};

} // namespace mgkit
