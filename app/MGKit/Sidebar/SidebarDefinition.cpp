#include "MGKit/Sidebar/SidebarDefinition.hpp"

#include <algorithm>

#include <QUuid>

namespace mgkit {

namespace json = mg_proto::json;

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

GroupLevel GroupLevel::make(GroupKey key, GroupOrder order) {
    return GroupLevel{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(), key, order};
}

// The hidden statuses are a set: order and repeats do not count.
bool operator==(const SidebarFilter& a, const SidebarFilter& b) {
    auto sorted = [](auto v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    return a.hideMainCheckouts == b.hideMainCheckouts && sorted(a.hiddenStatuses) == sorted(b.hiddenStatuses);
}

const SidebarDefinition& SidebarDefinition::standard() {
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

SidebarDefinition SidebarDefinition::decode(const json::Value& value) {
    auto d = json::from_value<SidebarDefinition>(value, json::ReadOptions{});
    for (const auto& l : d.levels)
        if (QUuid::fromString(QString::fromStdString(l.id)).isNull() || l.id.size() != 36)
            throw json::Error("a level id is not a UUID");
    return d;
}

std::optional<SidebarDefinition> SidebarDefinition::tryDecode(const json::Value& value) {
    try {
        return decode(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

json::Value SidebarDefinition::encode() const { return json::to_value(*this); }

SidebarDefinition SidebarDefinition::shown(int hostCount) const {
    if (hostCount > 1) return *this;
    auto d = *this;
    std::erase_if(d.levels, [](const GroupLevel& l) { return l.key == GroupKey::host; });
    return d;
}

bool SidebarDefinition::groupsBy(GroupKey key) const {
    return std::any_of(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.key == key; });
}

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
    const auto to = static_cast<long long>(it - levels.begin()) + offset;
    return to >= 0 && to < static_cast<long long>(levels.size());
}

void SidebarDefinition::moveLevel(const std::string& id, int offset) {
    if (!canMoveLevel(id, offset)) return;
    auto it = std::find_if(levels.begin(), levels.end(), [&](const GroupLevel& l) { return l.id == id; });
    std::iter_swap(it, it + offset);
}

bool SidebarDefinition::shows(mg_proto::domain::WorkspaceStatus status) const {
    const auto& hidden = filter.hiddenStatuses;
    return std::find(hidden.begin(), hidden.end(), status) == hidden.end();
}

void SidebarDefinition::setShows(mg_proto::domain::WorkspaceStatus status, bool shown) {
    auto& hidden = filter.hiddenStatuses;
    std::erase(hidden, status);
    if (!shown) hidden.push_back(status);
}

} // namespace mgkit
