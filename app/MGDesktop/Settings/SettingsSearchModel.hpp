#pragma once
// The "Settings" category of search: the findable settings matching the typed text, and opening
// the one picked (its pane, or the sidebar's view options, where it then flashes).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mgdesktop {

class AppModel;

class SettingsSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {id, title, location, symbol}
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)

public:
    static inline const QString categoryId = QStringLiteral("settings");
    static inline const QString categoryTitle = QStringLiteral("Settings");
    static inline const QString categorySymbol = QStringLiteral("gearshape");

    explicit SettingsSearchModel(QObject* parent = nullptr) : QObject(parent) {}
    AppModel* app() const { return app_; }
    void setApp(AppModel* app) {
        if (app == app_) return;
        app_ = app;
        emit changed();
    }
    QString query() const { return query_; }
    void setQuery(const QString& q) {
        if (q == query_) return;
        query_ = q;
        emit changed();
    }
    QVariantList results() const;
    // Opens the setting and clears the query.
    Q_INVOKABLE void open(const QString& settingId);

signals:
    void changed();

private:
    QPointer<AppModel> app_;
    QString query_;
};

} // namespace mgdesktop
