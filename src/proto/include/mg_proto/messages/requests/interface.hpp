/*
 * Declares the parameter records for reading, saving and selecting in layouts, for saving and
 * removing sidebar views, and for storing preferences. Small requests name their target by id,
 * while the saving ones carry a whole domain record under a single key. That nested record has its
 * own codec, so json_fields here lists just the outer key.
 */
#pragma once
// Parameters of the layout, sidebar view and preference kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct LayoutGet {
    std::string scopeId;

    static constexpr std::string_view json_name = "LayoutGet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scopeId", &LayoutGet::scopeId)};
    }
    friend bool operator==(const LayoutGet&, const LayoutGet&) = default;
};

// Unlike LayoutGet and LayoutSelect it has no scopeId beside the payload, so anything that tells
// layouts apart has to come from inside layout.
struct LayoutSet {
    carried::Layout layout;

    static constexpr std::string_view json_name = "LayoutSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("layout", &LayoutSet::layout)};
    }
    friend bool operator==(const LayoutSet&, const LayoutSet&) = default;
};

struct LayoutSelect {
    std::string scopeId;
    // A tab is named by a string, not by its position, so the request doesn't depend on the order
    // of the tabs.
    std::string tab;

    static constexpr std::string_view json_name = "LayoutSelect";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scopeId", &LayoutSelect::scopeId), required("tab", &LayoutSelect::tab)};
    }
    friend bool operator==(const LayoutSelect&, const LayoutSelect&) = default;
};

// No view id stands beside the record, while ViewRemove takes just an id; a handler has to find
// the identity of a saved view inside view.
struct ViewSave {
    carried::SidebarView view;

    static constexpr std::string_view json_name = "ViewSave";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("view", &ViewSave::view)};
    }
    friend bool operator==(const ViewSave&, const ViewSave&) = default;
};

struct ViewRemove {
    std::string viewId;

    static constexpr std::string_view json_name = "ViewRemove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("viewId", &ViewRemove::viewId)};
    }
    friend bool operator==(const ViewRemove&, const ViewRemove&) = default;
};

struct PreferencesSet {
    carried::UserPreferences preferences;

    static constexpr std::string_view json_name = "PreferencesSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("preferences", &PreferencesSet::preferences)};
    }
    // Compares through the == of UserPreferences, so a member added there joins this comparison
    // with no change here.
    friend bool operator==(const PreferencesSet&, const PreferencesSet&) = default;
};

} // namespace mg_proto::messages::requests
