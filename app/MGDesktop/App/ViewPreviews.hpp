#pragma once
// What the chat-extras and terminal views show when they are opened by name (the screenshot
// option): a live shell on the local host, and a sample chat whose record and journal hold the
// settings, the limit retry, background tasks, alarms, sub-agents and terminals; and a chat of
// a picture, a video and a file for the media views and the viewer.

#include <memory>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/MediaGallery.hpp"

namespace mgdesktop {

class AppModel;

// Motion-JPEG frames in an AVI file: a bar sweeping over a gradient, which the platform's player
// reads without any encoder on this machine.
QByteArray sampleVideo(int width, int height, int frames, int fps);

// A new terminal on the local host once it is connected; `demo` types a few commands into it.
class LocalTerminalPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(int terminalId READ terminalId NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool demo MEMBER demo_ NOTIFY changed)

public:
    explicit LocalTerminalPreview(QObject* parent = nullptr);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::HostModel* host() const { return host_; }
    int terminalId() const noexcept { return terminalId_; }
    const QString& error() const noexcept { return error_; }

signals:
    void changed();

private:
    QCoro::Task<void> open();

    QPointer<AppModel> app_;
    QPointer<mgkit::HostModel> host_;
    int terminalId_ = -1;
    QString error_;
    bool demo_ = false;
};

// A host model that is never connected, holding one sample chat ("sample") of a workspace.
class ChatExtrasSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host CONSTANT)
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)
    Q_PROPERTY(QString workspaceId READ workspaceId CONSTANT)
    Q_PROPERTY(int terminalId READ terminalId CONSTANT)

public:
    explicit ChatExtrasSample(QObject* parent = nullptr);
    ~ChatExtrasSample() override;
    mgkit::HostModel* host() const { return host_.get(); }
    QString sessionId() const { return QStringLiteral("sample"); }
    QString workspaceId() const { return QStringLiteral("w-sample"); }
    int terminalId() const { return 7; }

private:
    std::unique_ptr<mgkit::HostModel> host_;
};

// A host model that is never connected, holding one chat ("media") whose prompt attached a video
// and a log file and whose reply shares a picture; their bytes and records are held, so the views
// and the viewer read them without a host.
class MediaSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgkit::HostModel* host READ host CONSTANT)
    Q_PROPERTY(QString sessionId READ sessionId CONSTANT)

public:
    static constexpr const char* imageId = "5b0c3c1e-6a43-4d2f-9a52-000000000001";
    static constexpr const char* videoId = "5b0c3c1e-6a43-4d2f-9a52-000000000002";
    static constexpr const char* fileId = "5b0c3c1e-6a43-4d2f-9a52-000000000003";

    explicit MediaSample(QObject* parent = nullptr);
    ~MediaSample() override;
    mgkit::HostModel* host() const { return host_.get(); }
    QString sessionId() const { return QStringLiteral("media"); }
    // The viewer over the chat's picture and video, opened at `index`.
    Q_INVOKABLE mgkit::MediaViewerModel* openViewer(int index);

private:
    std::unique_ptr<mgkit::HostModel> host_;
};

} // namespace mgdesktop
