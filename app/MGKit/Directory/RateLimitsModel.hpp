#pragma once
// The Claude limits of every host as the main window's badge and its details show them: the
// session window of the login the user works with (ring, percentage, when it resets) and every
// known login with all its windows. The texts are taken anew at the start of every minute, so
// reset times count down and a window whose reset has passed drops to 0% without new data.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/RateLimitSources.hpp"
#include "MGKit/Records/RowList.hpp"
#include "MGKit/Records/UsageText.hpp"

namespace mgkit {

class HostDirectory;

// The detail rows of one login: {kind, name, percent, fraction, warns, resetText} per window.
QVariantList rateLimitWindowRows(const RateLimitSource& source, const QDateTime& now);

class RateLimitsModel : public QObject {
    Q_OBJECT
    // Some source is the login in use: the toolbar keeps room for the badge.
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    // The current login has a session window: the badge is drawn.
    Q_PROPERTY(bool shows READ shows NOTIFY changed)
    Q_PROPERTY(bool showsResetTime READ showsResetTime WRITE setShowsResetTime NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool warns READ warns NOTIFY changed)
    Q_PROPERTY(QString percent READ percent NOTIFY changed)
    // "resets in 1h 30m"; empty once the reset has come or without reset times.
    Q_PROPERTY(QString resetText READ resetText NOTIFY changed)
    Q_PROPERTY(QString detailsTitle READ detailsTitle CONSTANT)
    // One row a login: {title, limitReached, windows}.
    Q_PROPERTY(mgkit::RecordListModel* sources READ sourceList CONSTANT)

public:
    // `now` gives the wall time; the clock paces the minute ticks.
    RateLimitsModel(Clock& clock, std::function<QDateTime()> now, QObject* parent = nullptr);
    explicit RateLimitsModel(QObject* parent = nullptr);
    ~RateLimitsModel() override;

    void setDirectory(HostDirectory* directory);
    HostDirectory* directory() const;
    void setContext(const LoginContext& context);
    const LoginContext& context() const noexcept { return context_; }

    bool hasCurrent() const noexcept { return hasCurrent_; }
    bool shows() const noexcept { return limit_.has_value(); }
    bool showsResetTime() const noexcept { return showsResetTime_; }
    void setShowsResetTime(bool shows);
    double fraction() const { return limit_ ? limit_->fraction : 0; }
    bool warns() const { return limit_ && limit_->warns; }
    QString percent() const { return limit_ ? limit_->percent : QString(); }
    QString resetText() const;
    static QString detailsTitle() { return QStringLiteral("Claude limits"); }
    RecordListModel* sourceList() const { return sources_; }
    const std::vector<RateLimitSource>& currentSources() const noexcept { return list_; }

    // Takes the sources and texts anew (the hosts' changes call it).
    void refresh();

signals:
    void changed();

private:
    void rewatch();
    void scheduleTick();

    Clock& clock_;
    std::function<QDateTime()> now_;
    QPointer<HostDirectory> directory_;
    LoginContext context_;
    std::vector<QMetaObject::Connection> watches_;
    std::shared_ptr<void> tick_;
    bool showsResetTime_ = true;
    bool hasCurrent_ = false;
    std::vector<RateLimitSource> list_;
    std::optional<SessionLimit> limit_;
    RowList* sources_;
};

} // namespace mgkit
