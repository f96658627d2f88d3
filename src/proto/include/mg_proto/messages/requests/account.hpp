/*
 * Declares the parameters for creating or importing an account as plain structs, each with a
 * json_fields table tying JSON keys to members. The member pointers in that table let generic code
 * reach the fields, so the structs hold no parsing code.
 */
#pragma once
// Parameters of the relay account kinds. These carry secrets: see has_secret_params.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct AccountCreate {
    std::string handle;
    // None and an empty string are different values, and operator== tells them apart.
    std::optional<std::string> email;

    static constexpr std::string_view json_name = "AccountCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &AccountCreate::handle), optional("email", &AccountCreate::email)};
    }
    friend bool operator==(const AccountCreate&, const AccountCreate&) = default;
};

// An account exported from another host, its secret key included.
struct AccountImport {
    carried::AccountSecret secret;

    static constexpr std::string_view json_name = "AccountImport";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("secret", &AccountImport::secret)};
    }
    // Needs an operator== on carried::AccountSecret; without one this defaulted operator would be
    // deleted.
    friend bool operator==(const AccountImport&, const AccountImport&) = default;
};

} // namespace mg_proto::messages::requests
