/*
 * Offers QML a flat set of properties over one UnityControlsModel value, which refresh() rebuilds
 * from the host and the workspace id. The getters work out their texts and flags from that value
 * at each read, so the single signal controlsChanged covers them. Requests leave through
 * useEditor(), play() and stop(), and the text of a failure comes back in actionError.
 */
#pragma once
// The Unity controls of the main window's toolbar for one workspace: shown while the host offers
// them for the workspace, with the editor button, notice, play and stop from the host's Unity
// state. A failed request goes to `actionError`.

#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/UnityControlsModel.hpp"

namespace mgkit {

// The host and the workspace id may be set in either order, as each setter refreshes; the controls
// show once both fit together.
class UnityToolbarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(bool shows READ shows NOTIFY controlsChanged)
    Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY controlsChanged)
    Q_PROPERTY(QString status READ status NOTIFY controlsChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY controlsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY controlsChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY controlsChanged)
    Q_PROPERTY(bool canUseEditor READ canUseEditor NOTIFY controlsChanged)
    Q_PROPERTY(QString playTitle READ playTitle NOTIFY controlsChanged)
    Q_PROPERTY(QString playSymbol READ playSymbol NOTIFY controlsChanged)
    // "green" while playing, "orange" while paused, else empty.
    Q_PROPERTY(QString playColor READ playColor NOTIFY controlsChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY controlsChanged)
    Q_PROPERTY(bool canStop READ canStop NOTIFY controlsChanged)
    Q_PROPERTY(QString stopTitle READ stopTitle CONSTANT)
    Q_PROPERTY(QString stopSymbol READ stopSymbol CONSTANT)
    Q_PROPERTY(QString editorSymbol READ editorSymbol CONSTANT)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol CONSTANT)
    Q_PROPERTY(QString actionError READ actionError WRITE setActionError NOTIFY actionErrorChanged)

public:
    explicit UnityToolbarModel(QObject* parent = nullptr) : QObject(parent) {}

    // Null before the first setHost() and again once the host is destroyed.
    HostModel* host() const { return host_; }
    // Null is allowed: it ends the watching of the former host and hides the controls.
    void setHost(HostModel* host);
    QString workspaceId() const { return QString::fromStdString(workspaceId_); }
    // An id the host does not list leaves shows() false; the host's next workspacesChanged looks
    // it up again.
    void setWorkspaceId(const QString& id);

    bool shows() const { return shows_; }
    // Holds default controls while shows() is false.
    const UnityControlsModel& controls() const noexcept { return controls_; }
    QString editorTitle() const { return QString::fromStdString(controls_.editorTitle()); }
    QString status() const { return QString::fromStdString(controls_.status()); }
    // A missing notice reads as the empty string.
    QString notice() const { return QString::fromStdString(controls_.notice().value_or("")); }
    bool isBusy() const { return controls_.isBusy(); }
    bool isOpen() const { return controls_.phase == UnityControlsModel::Phase::open; }
    // Not while its last request is on its way: a second open would start a second editor.
    bool canUseEditor() const { return !editorRequested_ && controls_.editorAction().has_value(); }
    QString playTitle() const { return QString::fromStdString(controls_.playAction().title); }
    QString playSymbol() const { return QString::fromStdString(controls_.playAction().symbol); }
    QString playColor() const;
    bool canPlay() const { return controls_.canPlay(); }
    bool canStop() const { return controls_.canStop(); }
    static QString stopTitle() { return QString::fromLatin1(UnityControlsModel::stopTitle); }
    static QString stopSymbol() { return QString::fromLatin1(UnityControlsModel::stopSymbol); }
    static QString editorSymbol() { return QString::fromLatin1(UnityControlsModel::editorSymbol); }
    static QString noticeSymbol() { return QString::fromLatin1(UnityControlsModel::librarySkippedSymbol); }
    QString actionError() const { return actionError_; }
    // Writable so that the view can clear the error with an empty string; an equal text emits
    // nothing.
    void setActionError(const QString& e);

    // Does nothing without an editor action, without a host, or while an earlier request is still
    // out.
    Q_INVOKABLE void useEditor();
    // Asks for the target mode of the current play action, and does nothing while canPlay() is
    // false.
    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();

signals:
    // Emitted before the refresh, so a handler that reads the controls still sees those of the
    // former inputs.
    void inputsChanged();
    // Also emitted when an editor request starts or ends, because canUseEditor() depends on it.
    void controlsChanged();
    void actionErrorChanged();

private:
    void refresh();
    void setPlayMode(UnityPlayMode mode);

    // Not owned; it turns null by itself when the host is destroyed.
    QPointer<HostModel> host_;
    std::string workspaceId_;
    // The connections to the current host, kept so that setHost() can cut exactly these.
    std::vector<QMetaObject::Connection> watches_;
    bool shows_ = false;
    UnityControlsModel controls_;
    QString actionError_;
    // True from the start of an editor request until it succeeds or fails; changing the host or
    // the workspace meanwhile does not reset it.
    bool editorRequested_ = false;
};

} // namespace mgkit
