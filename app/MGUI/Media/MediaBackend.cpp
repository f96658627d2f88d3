/*
 * Sets QT_MEDIA_BACKEND to ffmpeg for this process when the variable is unset and Qt's FFmpeg
 * plugin file exists.
 */
#include "MGUI/Media/MediaBackend.hpp"

#include <QFileInfo>
#include <QLibraryInfo>

namespace mgui {

void preferMediaBackend() {
    if (qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) return;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
    if (QFileInfo::exists(plugin)) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace mgui
