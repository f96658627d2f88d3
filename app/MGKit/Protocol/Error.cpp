/*
 * Turns a caught exception into its text by rethrowing it to reach its type.
 */
#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

std::string describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace mgkit
