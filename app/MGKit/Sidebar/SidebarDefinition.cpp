/*
 * Implements the sidebar arrangement as a value that can be titled, stored, read back and edited.
 * Reading fills gaps from the shared standard definition, while writing relies on the field lists
 * declared with the types. The editing operations find a level by its id, never by its key,
 * because several levels may share a key. The hidden statuses are kept in a vector but treated as
 * a set, which decoding, editing and comparison all respect.
 */
#include "MGKit/Sidebar/SidebarDefinition.hpp"

#include <algorithm>

#include <QUuid>

namespace mgkit {

namespace json = mg_proto::json;

// Neither this switch nor those below have a default label, so a compiler that checks enum
// switches can point out an enumerator without a case.
QString title(GroupKey key) {
    switch (key) {
    case GroupKey::status: return QStringLiteral("Status");
    case GroupKey::project: return QStringLiteral("Project");
    case GroupKey::host: return QStringLiteral("Host");
    case GroupKey::activity: return QStringLiteral("Agent activity");
    case GroupKey::tag: return QStringLiteral("Tag");
    case GroupKey::folder: break;
    }
    return QStringLiteral("Folders");
}

QString title(GroupOrder order) {
    switch (order) {
    case GroupOrder::natural: return QStringLiteral("Natural");
    case GroupOrder::name: return QStringLiteral("Name");
    case GroupOrder::recent: break;
    }
    return QStringLiteral("Recent activity");
}

QString title(ItemOrder order) {
    switch (order) {
    case ItemOrder::manual: return QStringLiteral("Manual");
    case ItemOrder::recent: return QStringLiteral("Recent activity");
    case ItemOrder::name: return QStringLiteral("Branch name");
    case ItemOrder::created: break;
    }
    return QStringLiteral("Created");
}

// The text has 36 characters, the form isUuid accepts when the level is read back. Level equality
// includes the id, so two levels made with the same key and order are not equal.
GroupLevel GroupLevel::make(GroupKey key, GroupOrder order) {
    return GroupLevel{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(), key, order};
}

// The hidden statuses are a set: order and repeats do not count.
bool operator==(const SidebarFilter& a, const SidebarFilter& b) {
    // Works on copies, so comparing leaves both filters as they were. Sorting must come first
    // because std::unique drops only neighbouring repeats.
    auto sorted = [](auto v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    return a.hideMainCheckouts == b.hideMainCheckouts && sorted(a.hiddenStatuses) == sorted(b.hiddenStatuses);
}

const SidebarDefinition& SidebarDefinition::standard() {
    // The braces fill the fields in the order they are declared: true is pinnedFirst, the empty
    // braces the filter and the last false showsTabsInTree. Reordering the struct's fields means
    // reordering these values.
    static const SidebarDefinition d{{GroupLevel::make(GroupKey::status, GroupOrder::natural),
                                      GroupLevel::make(GroupKey::host, GroupOrder::natural),
                                      GroupLevel::make(GroupKey::folder, GroupOrder::name),
                                      GroupLevel::make(GroupKey::project, GroupOrder::name)},
                                     ItemOrder::recent,
                                     true,
                                     {},
                                     false};
    return d;
}

namespace {

// A stored definition outlives the version that wrote it: a key that is missing or holds
// something this version does not know takes its default instead of losing the whole view.
template <class E>
std::optional<E> enumAt(const json::Value& object, std::string_view key) {
    // A missing key, a value that is no string and an unknown name all give no value. The caller
    // decides what follows: decode skips a level without a key but gives an unknown order its
    // default.
    const auto* v = object.find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::enum_from_text<E>(v->as_string());
}

bool boolAt(const json::Value& object, std::string_view key, bool fallback) {
    // Only a real JSON boolean counts; the string "true" or the number 1 gives the fallback.
    const auto* v = object.find(key);
    return v && v->is_bool() ? v->as_bool() : fallback;
}

bool isUuid(const std::string& id) {
    // The length check rules out the form with braces, which QUuid also parses, and the null UUID
    // is refused as well.
    return id.size() == 36 && !QUuid::fromString(QString::fromStdString(id)).isNull();
}

} // namespace

// A levels array is taken even when it is empty or loses all its entries, which leaves a
// definition without grouping; only a missing or non-array value brings the standard levels. For
// example, one entry with the key "status" and one with an unknown key leave a single status level
// in natural order.
SidebarDefinition SidebarDefinition::decode(const json::Value& value) {
    if (!value.is_object()) throw json::Error("a sidebar definition is an object");
    const auto& standard = SidebarDefinition::standard();
    SidebarDefinition d;
    if (const auto* levels = value.find("levels"); levels && levels->is_array()) {
        for (const auto& l : levels->as_array()) {
            if (!l.is_object()) continue;
            auto key = enumAt<GroupKey>(l, "key");
            if (!key) continue; // a grouping this version cannot make
            auto level = GroupLevel::make(*key, enumAt<GroupOrder>(l, "order").value_or(GroupOrder::natural));
            // Keeps the stored id so that the level can still be addressed by it after a reload;
            // without a usable one the fresh id from make stays.
            if (const auto* id = l.find("id"); id && id->is_string() && isUuid(id->as_string())) level.id = id->as_string();
            d.levels.push_back(std::move(level));
        }
    } else {
        d.levels = standard.levels;
    }
    d.itemOrder = enumAt<ItemOrder>(value, "itemOrder").value_or(standard.itemOrder);
    d.pinnedFirst = boolAt(value, "pinnedFirst", standard.pinnedFirst);
    d.showsTabsInTree = boolAt(value, "showsTabsInTree", standard.showsTabsInTree);
    if (const auto* f = value.find("filter"); f && f->is_object()) {
        // The shows check reads the list being filled, so a status stored twice is added once.
        if (const auto* hidden = f->find("hiddenStatuses"); hidden && hidden->is_array())
            for (const auto& h : hidden->as_array())
                if (h.is_string())
                    if (auto s = json::enum_from_text<mg_proto::domain::WorkspaceStatus>(h.as_string()); s && d.shows(*s))
                        d.filter.hiddenStatuses.push_back(*s);
        d.filter.hideMainCheckouts = boolAt(*f, "hideMainCheckouts", false);
    }
    return d;
}

std::optional<SidebarDefinition> SidebarDefinition::tryDecode(const json::Value& value) {
    try {
        return decode(value);
    } catch (const std::exception&) {
        // Covers every error derived from std::exception, so the caller learns that decoding
        // failed but not why.
        return std::nullopt;
    }
}

json::Value SidebarDefinition::encode() const { return json::to_value(*this); }

// Returns a changed copy and leaves this definition alone, so its host levels are back once there
// is a second host. With one host, the standard levels become status, folder, project.
SidebarDefinition SidebarDefinition::shown(int hostCount) const {
    if (hostCount > 1) return *this;
    auto d = *this;
    std::erase_if(d.levels, [](const GroupLevel& l) { return l.key == GroupKey::host; });
    return d;
}

bool SidebarDefinition::groupsBy(GroupKey key) const {
    return std::any_of(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.key == key; });
}

// The standard levels use status, host, folder and project, so the first call adds activity and
// the next one tag. After that no key is free and the initial tag value stands.
void SidebarDefinition::addLevel() {
    auto key = GroupKey::tag;
    for (auto k : levelKeys)
        if (!groupsBy(k)) {
            key = k;
            break;
        }
    levels.push_back(GroupLevel::make(key, GroupOrder::natural));
}

void SidebarDefinition::removeLevel(const std::string& id) {
    std::erase_if(levels, [&](const GroupLevel& l) { return l.id == id; });
}

void SidebarDefinition::replaceLevel(const GroupLevel& level) {
    auto it = std::find_if(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.id == level.id; });
    if (it == levels.end()) return;
    it->key = level.key;
    it->order = level.order;
}

bool SidebarDefinition::canMoveLevel(const std::string& id, int offset) const {
    auto it = std::find_if(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.id == id; });
    if (it == levels.end()) return false;
    // Signed arithmetic lets a target before the start show up as negative: index 1 with offset -2
    // gives -1 and is refused.
    const auto to = static_cast<long long>(it - levels.begin()) + offset;
    return to >= 0 && to < static_cast<long long>(levels.size());
}

void SidebarDefinition::moveLevel(const std::string& id, int offset) {
    // This check must come first, as it + offset is only valid for a place inside the vector.
    if (!canMoveLevel(id, offset)) return;
    auto it = std::find_if(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.id == id; });
    // A swap, not a shift: moving A by 2 in A, B, C gives C, B, A.
    std::iter_swap(it, it + offset);
}

bool SidebarDefinition::shows(mg_proto::domain::WorkspaceStatus status) const {
    const auto& hidden = filter.hiddenStatuses;
    return std::find(hidden.begin(), hidden.end(), status) == hidden.end();
}

void SidebarDefinition::setShows(mg_proto::domain::WorkspaceStatus status, bool shown) {
    auto& hidden = filter.hiddenStatuses;
    // Erasing before adding keeps each status at most once, even when one is hidden twice in a
    // row.
    std::erase(hidden, status);
    if (!shown) hidden.push_back(status);
}

} // namespace mgkit
