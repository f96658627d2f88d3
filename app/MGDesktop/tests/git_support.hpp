#pragma once
// A temporary git repository for the tests that add projects.

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace mgdesktop::testing {

// A git repository with one commit on "main".
inline QString gitRepository(const QString& path) {
    QDir().mkpath(path);
    auto git = [&](QStringList args) {
        QProcess p;
        p.setWorkingDirectory(path);
        p.start("git", args);
        p.waitForFinished(20000);
        if (p.exitCode() != 0) throw std::runtime_error("git failed: " + p.readAllStandardError().toStdString());
    };
    git({"init", "-q", "-b", "main"});
    QFile f(path + "/README");
    f.open(QIODevice::WriteOnly);
    f.write("hello\n");
    f.close();
    git({"add", "README"});
    git({"-c", "user.name=t", "-c", "user.email=t@example.com", "commit", "-q", "-m", "first"});
    return path;
}

} // namespace mgdesktop::testing
