#pragma once
// The desktop types QML sees, under "MossyGecko.Desktop" 1.0, and where its views live.

#include <QUrl>

namespace mgdesktop {

void registerQmlTypes();
inline QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MainWindow.qml")); }
inline QUrl settingsWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SettingsWindow.qml")); }

} // namespace mgdesktop
