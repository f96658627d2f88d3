/*
 * Models the requests that open a terminal, send text or keys to it, read or wait for its output,
 * and attach to or resize it. TerminalCreate has no id; the other records start with the
 * terminalId they act on, and requests that need only the id use TerminalRef from shared.hpp. Each
 * json_fields tuple joins key strings to member pointers for the generic JSON code. Numbers and
 * flags have a zero or false initialiser, which gives a fresh object defined values but does not
 * make their keys optional.
 */
#pragma once
// Parameters of the terminal kinds. A terminal is named by its 32-bit id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"

namespace mg_proto::messages::requests {

struct TerminalCreate {
    // This and the next three members are optional strings in a row, so a brace list in the wrong
    // order still compiles; naming the members when filling the record avoids that.
    std::optional<std::string> workspaceId;
    std::optional<std::string> drivenBy;
    std::optional<std::string> title;
    std::optional<std::string> cwd;
    // Required along with rows, though both start at 0: the creator has to state a size. At 16
    // bits each can hold up to 65535, the same width as in TerminalResize, so keep the two records
    // in step.
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;

    static constexpr std::string_view json_name = "TerminalCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("workspaceId", &TerminalCreate::workspaceId), optional("drivenBy",
                                  &TerminalCreate::drivenBy), optional("title", &TerminalCreate::title),
                                  optional("cwd", &TerminalCreate::cwd), required("cols", &TerminalCreate::cols),
                                  required("rows", &TerminalCreate::rows)};
    }
    friend bool operator==(const TerminalCreate&, const TerminalCreate&) = default;
};

struct TerminalInput {
    std::uint32_t terminalId = 0;
    std::string text;
    // Kept apart from text and also required: a request that only types sends enter as false, and
    // one that only presses enter sends an empty text.
    bool enter = false;

    static constexpr std::string_view json_name = "TerminalInput";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalInput::terminalId), required("text",
                                  &TerminalInput::text), required("enter", &TerminalInput::enter)};
    }
    friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

// Key names, checked only when the request is handled.
struct TerminalKeys {
    std::uint32_t terminalId = 0;
    // A decoded record does not prove that the names are known; a wrong one shows up only in
    // handling. The list keeps its order and may repeat a name.
    std::vector<std::string> keys;

    static constexpr std::string_view json_name = "TerminalKeys";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalKeys::terminalId), required("keys", &TerminalKeys::keys)};
    }
    friend bool operator==(const TerminalKeys&, const TerminalKeys&) = default;
};

struct TerminalRead {
    std::uint32_t terminalId = 0;
    std::optional<std::uint32_t> lines;
    // None and 0 are different values here, whereas TerminalWait has no none and a fresh one
    // starts at 0. The 64-bit width is the same in both, so a value can go from one to the other
    // without loss.
    std::optional<std::uint64_t> after;
    bool screen = false;

    static constexpr std::string_view json_name = "TerminalRead";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalRead::terminalId), optional("lines",
                                  &TerminalRead::lines), optional("after", &TerminalRead::after), required("screen",
                                  &TerminalRead::screen)};
    }
    friend bool operator==(const TerminalRead&, const TerminalRead&) = default;
};

// Unlike terminalRead, "after" is required here.
struct TerminalWait {
    std::uint32_t terminalId = 0;
    std::uint64_t after = 0;
    // In milliseconds, while timeoutSecs below is in seconds: two seconds of quiet with a limit of
    // half a minute is quietMs 2000 and timeoutSecs 30.
    std::optional<std::uint32_t> quietMs;
    std::optional<std::string> pattern;
    bool untilPrompt = false;
    // Required and without a useful default, as a fresh object holds 0. The quiet time and the
    // pattern may be none, but a time limit is always stated.
    std::uint32_t timeoutSecs = 0;
    bool screen = false;

    static constexpr std::string_view json_name = "TerminalWait";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // Optional and required entries are mixed and follow the member order. The key strings are
        // not checked against the members by the compiler, so a new member needs its entry added
        // by hand.
        return std::tuple{required("terminalId", &TerminalWait::terminalId), required("after",
                                  &TerminalWait::after), optional("quietMs", &TerminalWait::quietMs),
                                  optional("pattern", &TerminalWait::pattern), required("untilPrompt",
                                  &TerminalWait::untilPrompt), required("timeoutSecs", &TerminalWait::timeoutSecs),
                                  required("screen", &TerminalWait::screen)};
    }
    friend bool operator==(const TerminalWait&, const TerminalWait&) = default;
};

struct TerminalAsk {
    std::uint32_t terminalId = 0;
    // Travels as plain text beside the terminal's id; the record has no chat id, in contrast to
    // SessionAnswer, which names its chat.
    std::string message;

    static constexpr std::string_view json_name = "TerminalAsk";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalAsk::terminalId), required("message",
                                  &TerminalAsk::message)};
    }
    friend bool operator==(const TerminalAsk&, const TerminalAsk&) = default;
};

struct TerminalAttach {
    std::uint32_t terminalId = 0;
    // Stated by each attach request, since the key is required; a fresh object says no.
    bool answersQueries = false;

    static constexpr std::string_view json_name = "TerminalAttach";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalAttach::terminalId), required("answersQueries",
                                  &TerminalAttach::answersQueries)};
    }
    friend bool operator==(const TerminalAttach&, const TerminalAttach&) = default;
};

struct TerminalResize {
    std::uint32_t terminalId = 0;
    // Columns come before rows, so 80 by 24 is cols 80 and rows 24. Both have the same type, and
    // swapped values compile without a warning.
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;

    static constexpr std::string_view json_name = "TerminalResize";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &TerminalResize::terminalId), required("cols",
                                  &TerminalResize::cols), required("rows", &TerminalResize::rows)};
    }
    friend bool operator==(const TerminalResize&, const TerminalResize&) = default;
};

} // namespace mg_proto::messages::requests
