/*
 * Refuses text that holds a NUL byte, searching the view's full length instead of stopping at a
 * terminator.
 */
#include "mgd/text/client_text.hpp"

#include <stdexcept>
#include <string>

namespace mgd::text {

void require_no_nul(std::string_view value, std::string_view what) {
    if (value.find('\0') != std::string_view::npos)
        throw std::invalid_argument(std::string(what) + " holds a NUL byte");
}

} // namespace mgd::text
