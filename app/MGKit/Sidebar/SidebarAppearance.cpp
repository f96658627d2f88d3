/*
 * Converts the sets of hidden row details and folder kinds to JSON and back, and derives the shown
 * folder kinds from the hidden ones. encode() has to write the words decode() reads, or a hidden
 * entry would show again after a reload.
 */
#include "MGKit/Sidebar/SidebarAppearance.hpp"

namespace mgkit {

namespace json = mg_proto::json;

namespace {

std::optional<RowInfo> rowInfoFrom(const std::string& s) {
    if (s == "host") return RowInfo::host;
    if (s == "unity") return RowInfo::unity;
    return std::nullopt;
}

// A missing key hides nothing; a value this version does not know is passed over.
template <class T, class From>
void readSet(const json::Value& object, const char* key, std::set<T>& out, From from) {
    const auto* v = object.find(key);
    // A value that is no array counts like a missing key, and elements that are no strings are
    // skipped. Repeated values collapse in the set.
    if (!v || !v->is_array()) return;
    for (const auto& e : v->as_array())
        if (e.is_string())
            if (auto value = from(e.as_string())) out.insert(*value);
}

} // namespace

std::set<FolderKind> SidebarAppearance::shownFolders() const {
    std::set<FolderKind> out;
    for (auto k : allFolderKinds)
        if (!hiddenFolders.contains(k)) out.insert(k);
    return out;
}

std::optional<SidebarAppearance> SidebarAppearance::decode(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    SidebarAppearance a;
    readSet(value, "hiddenRowInfo", a.hiddenRowInfo, rowInfoFrom);
    readSet(value, "hiddenFolders", a.hiddenFolders, [](const std::string& s) { return folderKindFrom(s); });
    return a;
}

json::Value SidebarAppearance::encode() const {
    json::Array rows, folders;
    // A further RowInfo value needs its own word here and in rowInfoFrom(); this test writes
    // everything but host as "unity".
    for (auto r : hiddenRowInfo) rows.push_back(json::Value(std::string(r == RowInfo::host ? "host" : "unity")));
    for (auto f : hiddenFolders) folders.push_back(json::Value(std::string(id(f))));
    json::Object o;
    // Both keys are written even when their sets are empty.
    o.emplace_back("hiddenRowInfo", json::Value(std::move(rows)));
    o.emplace_back("hiddenFolders", json::Value(std::move(folders)));
    return json::Value(std::move(o));
}

} // namespace mgkit
