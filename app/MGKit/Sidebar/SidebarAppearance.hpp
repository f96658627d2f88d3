#pragma once
// Which row details and which folder kinds the sidebar hides; everything else shows. Its JSON
// form has both keys, each an array of raw values.

#include <cstdint>
#include <optional>
#include <set>

#include "MGKit/Records/Projects.hpp"
#include "mg_proto/json.hpp"

namespace mgkit {

enum class RowInfo : std::uint8_t { host, unity };

struct SidebarAppearance {
    std::set<RowInfo> hiddenRowInfo;
    std::set<FolderKind> hiddenFolders;

    bool shows(RowInfo info) const { return !hiddenRowInfo.contains(info); }
    bool shows(FolderKind kind) const { return !hiddenFolders.contains(kind); }
    std::set<FolderKind> shownFolders() const;
    // None only for a value that is no object; a missing key hides nothing and an unknown raw
    // value is passed over, so an appearance stored by a newer version still reads.
    static std::optional<SidebarAppearance> decode(const mg_proto::json::Value& value);
    mg_proto::json::Value encode() const;
    friend bool operator==(const SidebarAppearance&, const SidebarAppearance&) = default;
};

} // namespace mgkit
