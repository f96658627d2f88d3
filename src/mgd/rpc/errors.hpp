#pragma once
// The texts the dispatch itself refuses with.

#include <stdexcept>
#include <string>
#include <string_view>

namespace mgd::rpc {

// A request failure with a fixed text.
class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A kind whose subsystem this host does not run yet.
inline std::string not_available(std::string_view method) {
    return std::string(method) + " is not available on this host yet";
}

inline std::string not_paired(std::string_view host_name) {
    return "not paired with " + std::string(host_name) +
           " anymore (its device entry or host link was removed)";
}

inline constexpr std::string_view only_friends_peer = "only friends' hosts make peer requests";

inline std::string friends_may_not_call(std::string_view method) {
    return "friends may not call " + std::string(method);
}

} // namespace mgd::rpc
