#include "mgd/server/error_text.hpp"

namespace mgd::server {

namespace {
void append(std::string& out, const std::exception& e) {
    if (!out.empty()) out += ": ";
    out += e.what();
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
