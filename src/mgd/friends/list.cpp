/*
 * Answers who the user's friends are from one stored record. Both lookups scan a list loaded for
 * that call and return values the caller owns, so no reference into the store is left behind.
 */
#include "mgd/friends/list.hpp"

#include <algorithm>
#include <stdexcept>

#include "mg_proto/friends/account.hpp"
#include "mgd/app/app.hpp"

namespace mgd::friends {

namespace fr = mg_proto::friends;

std::string_view bare_handle(std::string_view handle) {
    while (!handle.empty() && handle.front() == '@') handle.remove_prefix(1);
    return handle;
}

std::string not_your_friend(std::string_view handle) {
    return "@" + std::string(bare_handle(handle)) + " is not your friend";
}

std::string no_longer_a_friend(std::string_view handle) {
    return "@" + std::string(bare_handle(handle)) + " is no longer a friend";
}

std::vector<fr::Friend> friends(app::App& app) {
    auto relay = app.store.get<fr::RelayFriends>(store::Table::Friends, "relay");
    if (!relay) return {};
    return std::move(relay->friends);
}

fr::Friend friend_named(app::App& app, std::string_view handle) {
    auto name = bare_handle(handle);
    // A match can be moved out because the list is this call's own copy. `@@bob` is looked up as
    // `bob`, but case counts, so `Bob` does not find it.
    for (auto& f : friends(app))
        if (f.handle == name) return std::move(f);
    throw std::runtime_error(not_your_friend(handle));
}

std::optional<std::string> friend_for_key(app::App& app, const std::string& key) {
    for (auto& f : friends(app))
        if (f.accountKey == key) return std::move(f.handle);
    return std::nullopt;
}

void require_plain_handle(std::string_view handle) {
    // all_of is true for an empty range, hence the separate test. `a-b_1` passes; `Bob` and `@bob`
    // throw.
    bool plain = !handle.empty() && std::all_of(handle.begin(), handle.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain) throw std::runtime_error("the handle @" + std::string(handle) + " is not one the relay gives out");
}

} // namespace mgd::friends
