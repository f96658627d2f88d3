// One host's friends requests: the account, friend requests and invitations, access, the chats
// on friends' hosts and the approval of friends' prompts. Each sends one request; the state they
// change comes back in the host's friends events, except a new friend chat, held at once.
#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// Each request is built in a statement of its own: GCC 12 destroys a parameter record that is a
// temporary of a co_await expression wrongly once the await throws (a bad free under ASan).
using K = RequestKind;

std::optional<mg_proto::friends::Account> HostModel::account() const {
    if (!friends_) return std::nullopt;
    return friends_->account;
}

QCoro::Task<mg_proto::friends::Account> HostModel::createAccount(std::string handle, std::optional<std::string> email) {
    auto r = HostRequest::make<K::AccountCreate>({handle, email});
    co_return co_await request<mg_proto::friends::Account>(std::move(r));
}

QCoro::Task<void> HostModel::removeAccount() { co_await send(HostRequest::accountRemove); }

QCoro::Task<void> HostModel::deleteAccount() { co_await send(HostRequest::accountDelete); }

QCoro::Task<std::vector<std::string>> HostModel::searchFriends(std::string query) {
    auto r = HostRequest::make<K::FriendSearch>({query});
    co_return co_await request<std::vector<std::string>>(std::move(r));
}

QCoro::Task<void> HostModel::addFriend(std::string handle) {
    auto r = HostRequest::make<K::FriendAdd>({handle});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::inviteFriend(std::string email) {
    auto r = HostRequest::make<K::FriendInvite>({email});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::respondToFriendRequest(std::string requestId, bool accept) {
    auto r = HostRequest::make<K::FriendRespond>({requestId, accept});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::acceptInvite(std::string token) {
    auto r = HostRequest::make<K::FriendInviteAccept>({token});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::removeFriend(std::string handle) {
    auto r = HostRequest::make<K::FriendRemove>({handle});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::setAccess(mg_proto::friends::FriendAccess access) {
    auto r = HostRequest::make<K::FriendAccessSet>({access});
    co_await send(std::move(r));
}

QCoro::Task<std::vector<mg_proto::friends::FriendProject>> HostModel::friendProjects(std::string handle) {
    auto r = HostRequest::make<K::FriendProjects>({handle});
    co_return co_await request<std::vector<mg_proto::friends::FriendProject>>(std::move(r));
}

QCoro::Task<FriendChat> HostModel::startFriendChat(std::string handle, mg_proto::friends::FriendProject project,
                                                   std::string text) {
    auto r = HostRequest::make<K::FriendChatStart>({handle, project.hostId, project.projectId, text});
    auto chat = co_await request<FriendChat>(std::move(r));
    updateFriendChat(chat);
    co_return chat;
}

QCoro::Task<void> HostModel::sendToFriendChat(std::string sessionId, std::string text) {
    auto r = HostRequest::make<K::FriendChatSend>({sessionId, text});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::cancelFriendChat(std::string sessionId) {
    auto r = HostRequest::make<K::FriendChatCancel>({sessionId});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::removeFriendChat(std::string sessionId) {
    auto r = HostRequest::make<K::FriendChatRemove>({sessionId});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::approveFriendPrompt(std::string sessionId, std::string promptId) {
    auto r = HostRequest::make<K::FriendPromptApprove>({sessionId, promptId});
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::declineFriendPrompt(std::string sessionId, std::string promptId) {
    auto r = HostRequest::make<K::FriendPromptDecline>({sessionId, promptId});
    co_await send(std::move(r));
}

} // namespace mgkit
