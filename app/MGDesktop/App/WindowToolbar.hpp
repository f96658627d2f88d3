#pragma once
// The main window's toolbar items about the selected workspace: its pull request's badge (the
// reference, tinted by the request's state, opening the request in the browser) and the button
// that opens the chat orchestrating it. Both are absent while no selected workspace is found.

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class AppModel;

struct WindowToolbarItems {
    bool pullRequestShown = false;
    QString pullRequestReference; // "#42", "!7"
    QString pullRequestLabel;     // "PR #42 · open · updated 5 min ago"
    QString pullRequestColor;     // "#rrggbb"; empty for the secondary colour
    QString pullRequestUrl;       // only an http or https address
    bool orchestratorShown = false;
    QString orchestratorTitle;
    QString orchestratorSummary;
    std::string orchestratorSessionId;
    friend bool operator==(const WindowToolbarItems&, const WindowToolbarItems&) = default;
};

WindowToolbarItems windowToolbarItems(const AppModel& app, bool dark, std::int64_t nowMs);

class WindowToolbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool pullRequestShown READ pullRequestShown NOTIFY changed)
    Q_PROPERTY(QString pullRequestReference READ pullRequestReference NOTIFY changed)
    Q_PROPERTY(QString pullRequestLabel READ pullRequestLabel NOTIFY changed)
    Q_PROPERTY(QString pullRequestColor READ pullRequestColor NOTIFY changed)
    Q_PROPERTY(bool canOpenPullRequest READ canOpenPullRequest NOTIFY changed)
    Q_PROPERTY(bool orchestratorShown READ orchestratorShown NOTIFY changed)
    Q_PROPERTY(QString orchestratorTitle READ orchestratorTitle NOTIFY changed)
    Q_PROPERTY(QString orchestratorSummary READ orchestratorSummary NOTIFY changed)
    Q_PROPERTY(QString orchestratorSymbol READ orchestratorSymbol CONSTANT)
    Q_PROPERTY(QString pullRequestSymbol READ pullRequestSymbol CONSTANT)

public:
    using QObject::QObject;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    bool dark() const noexcept { return dark_; }
    void setDark(bool dark);
    const WindowToolbarItems& items() const noexcept { return items_; }

    bool pullRequestShown() const { return items_.pullRequestShown; }
    QString pullRequestReference() const { return items_.pullRequestReference; }
    QString pullRequestLabel() const { return items_.pullRequestLabel; }
    QString pullRequestColor() const { return items_.pullRequestColor; }
    bool canOpenPullRequest() const { return !items_.pullRequestUrl.isEmpty(); }
    bool orchestratorShown() const { return items_.orchestratorShown; }
    QString orchestratorTitle() const { return items_.orchestratorTitle; }
    QString orchestratorSummary() const { return items_.orchestratorSummary; }
    static QString orchestratorSymbol();
    static QString pullRequestSymbol() { return QStringLiteral("arrow.triangle.branch"); }

    // Opens the orchestrator's chat where it lives.
    Q_INVOKABLE void openOrchestrator();
    // The request in the person's browser; nothing for an address that is not http or https.
    Q_INVOKABLE void openPullRequest();
    // The label's age is taken now.
    Q_INVOKABLE void refresh();

signals:
    void appModelChanged();
    void changed();

private:
    void watchHost();

    QPointer<AppModel> app_;
    QPointer<mgkit::HostModel> host_;
    bool dark_ = false;
    WindowToolbarItems items_;
};

} // namespace mgdesktop
