#pragma once
// The badge of a sidebar section: a number of unread things, nothing, or "!" when something
// needs the user.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

namespace mgkit {

class SectionBadge {
public:
    enum class Case : std::uint8_t { count, none, attention };
    static inline const QString attentionText = QStringLiteral("!");

    SectionBadge() = default;
    static SectionBadge none() { return {}; }
    static SectionBadge attention() { return SectionBadge(Case::attention, 0); }
    // count(n) only for n above 0.
    static SectionBadge counting(int n) { return n > 0 ? SectionBadge(Case::count, n) : SectionBadge(); }
    // Attention when any is; otherwise the sum of the counts.
    static SectionBadge combining(const std::vector<SectionBadge>& badges) {
        int sum = 0;
        for (const auto& b : badges) {
            if (b.kind_ == Case::attention) return attention();
            sum += b.count_;
        }
        return counting(sum);
    }

    Case kind() const noexcept { return kind_; }
    int count() const noexcept { return count_; }
    std::optional<QString> text() const {
        if (kind_ == Case::count) return QString::number(count_);
        if (kind_ == Case::attention) return attentionText;
        return std::nullopt;
    }
    QString summary() const {
        if (kind_ == Case::attention) return QStringLiteral("Needs attention");
        return QString::number(count_) + QStringLiteral(" unread");
    }
    friend bool operator==(const SectionBadge&, const SectionBadge&) = default;

private:
    SectionBadge(Case k, int n) : kind_(k), count_(n) {}
    Case kind_ = Case::none;
    int count_ = 0;
};

} // namespace mgkit
