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

} // namespace mgkit
