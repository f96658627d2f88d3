#pragma once
// The text of a failure with its whole chain of context: the outermost message first, each cause
// after the previous one separated by ": " (std::throw_with_nested builds the chain).

#include <exception>
#include <string>

namespace mgd::server {

std::string error_chain(const std::exception& e);
// The same for the exception in flight; "unknown error" for one that is no std::exception.
std::string current_error_chain();

} // namespace mgd::server
