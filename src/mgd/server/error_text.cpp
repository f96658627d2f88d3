#include "mgd/server/error_text.hpp"

#include <boost/system/system_error.hpp>

namespace mgd::server {

namespace {
// Boost appends the error's category, value and source location ("Connection reset by peer
// [system:104 at /usr/include/boost/asio/...]"); clients and the log get the message alone.
std::string plain_what(const std::exception& e) {
    std::string what = e.what();
    if (const auto* se = dynamic_cast<const boost::system::system_error*>(&e)) {
        const std::string full = se->code().what();
        const std::string message = se->code().message();
        if (full.size() > message.size() && full.starts_with(message) && what.ends_with(full)) {
            what.resize(what.size() - full.size());
            what += message;
        }
    }
    return what;
}

void append(std::string& out, const std::exception& e) {
    if (!out.empty()) out += ": ";
    out += plain_what(e);
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        append(out, inner);
    } catch (...) {
    }
}
} // namespace

std::string error_chain(const std::exception& e) {
    std::string out;
    append(out, e);
    return out;
}

std::string current_error_chain() {
    try {
        throw;
    } catch (const std::exception& e) {
        return error_chain(e);
    } catch (...) {
        return "unknown error";
    }
}

} // namespace mgd::server
