#pragma once
// The web view of one web node of an agent panel: its own off-the-record profile, whose
// "mg-panel" handler serves only this panel's and this node's files from the host; the start
// page; the toolbar's state (title, loading, back and forward, zoom, the last failure); and
// what may load inside (the node's own scheme or origin) and what opens outside (http and
// https pages, after a click, in the person's browser). The page's requests to anywhere else are
// blocked before they go out; downloads nobody accepts are cancelled by the engine.

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/PanelWebStream.hpp"

class QQuickWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace mgui {

// Before the application object: the "mg-panel" scheme and the web engine. Without this call
// (the offscreen tests) web nodes show no page, only their toolbar.
void initializeWebPages();

class PanelWebController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString panelId READ panelId WRITE setPanelId NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap web READ web WRITE setWeb NOTIFY inputsChanged)
    Q_PROPERTY(QObject* profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QUrl startUrl READ startUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading NOTIFY stateChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY stateChanged)
    Q_PROPERTY(QString zoomText READ zoomText NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QUrl browserUrl READ browserUrl NOTIFY inputsChanged)
    Q_PROPERTY(bool hasBrowserUrl READ hasBrowserUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)
    Q_PROPERTY(bool showsPages READ showsPages CONSTANT)

public:
    explicit PanelWebController(QObject* parent = nullptr);

    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    QString panelId() const { return panelId_; }
    void setPanelId(const QString& id);
    QVariantMap web() const { return web_; }
    void setWeb(const QVariantMap& web);

    QObject* profile();
    QUrl startUrl() const;
    QString title() const { return title_; }
    void setTitle(const QString& t);
    bool isLoading() const { return loading_; }
    void setLoading(bool loading);
    double zoom() const { return zoom_; }
    QString zoomText() const;
    QString error() const { return error_; }
    // Web addresses, and HTML pages of this computer's own host; none otherwise.
    QUrl browserUrl() const;
    bool hasBrowserUrl() const { return browserUrl().isValid(); }
    static QString failureTitle() { return QStringLiteral("Page Not Loaded"); }
    static QUrl webAddress(const QString& source);
    static bool showsPages();

    Q_INVOKABLE void zoomBy(double step);
    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void openInBrowser() const;
    // The web view began a navigation, or one failed (code -3 is a load a newer one replaced).
    Q_INVOKABLE void navigationStarted();
    Q_INVOKABLE void navigationFailed(const QString& text, int code);
    // Whether a navigation may load in the view; a clicked web link opens in the browser.
    Q_INVOKABLE bool mayNavigate(const QUrl& url, bool clicked) const;

signals:
    void inputsChanged();
    void profileChanged();
    void stateChanged();
    // The node's revision moved on: the page shown loads again.
    void reloadRequested();

private:
    void setError(const QString& e);
    void rebuildProfile();
    mgkit::PanelWebBinding binding() const;
    // A web node's own address; empty for a host-kept page.
    QUrl webStart() const;

    QPointer<mgkit::HostModel> host_;
    QString panelId_;
    QVariantMap web_;
    QQuickWebEngineProfile* profile_ = nullptr;
    QString title_;
    bool loading_ = false;
    double zoom_ = 1.0;
    QString error_;
};

} // namespace mgui
