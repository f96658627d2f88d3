/*
 * Declares the texts of the folders sheet and the object its QML binds to. The object owns an
 * editor and forwards to it; fixed texts are constant properties, while the rest share one change
 * signal relayed from the editor. Saving and cancelling both lead to closed(), which the sheet's
 * owner has to act on.
 */
#pragma once
// The copy-on-write folders sheet of one project: the editor's working copy as properties the
// sheet binds to, its texts, and the save that closes the sheet only when the host took it.

#include <memory>

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Model/CloneFoldersEditorModel.hpp"

namespace mgdesktop {

// The feature's texts.
struct CloneFoldersText {
    // Inline statics give the whole program a single instance of each text, though the header is
    // included in several places. They are built during static initialisation, so other static
    // objects must not rely on them in their constructors.
    static inline const QString pickerTitle = QStringLiteral("Copy-on-write Folders");
    static inline const QString menuItem = QStringLiteral("Copy-on-write Folders\u2026");
    static inline const QString save = QStringLiteral("Save");
    static inline const QString addFolder = QStringLiteral("Add");
    static inline const QString folderPrompt = QStringLiteral("Library, target, node_modules\u2026");
    static inline const QString textPrompt = QStringLiteral("One path per line or comma-separated");
    static inline const QString footnote = QStringLiteral(
        "Ignored build and cache folders copied (copy-on-write) from the main checkout into new workspaces. "
        "Tracked files are always shared; untracked files, uncommitted changes and .git never are.");
    // The project name is appended unchanged: "App" gives "Copy-on-write Folders of App".
    static QString title(const QString& project) { return QStringLiteral("Copy-on-write Folders of ") + project; }
};

// A thin layer over the editor, which holds the choice, the folder list, the typed folder, the
// saving flag and the error. New state belongs in the editor, with its changed() emitted, or
// bindings here won't update.
class CloneFoldersSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sidebar's group menu makes it.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString pickerTitle READ pickerTitle CONSTANT)
    Q_PROPERTY(QString footnote READ footnote CONSTANT)
    Q_PROPERTY(QString addTitle READ addTitle CONSTANT)
    Q_PROPERTY(QString folderPrompt READ folderPrompt CONSTANT)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT)
    Q_PROPERTY(QStringList choices READ choices CONSTANT)
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY changed)
    Q_PROPERTY(bool showsFolders READ showsFolders NOTIFY changed)
    Q_PROPERTY(QStringList folders READ folders NOTIFY changed)
    Q_PROPERTY(QString newFolder READ newFolder WRITE setNewFolder NOTIFY changed)
    Q_PROPERTY(bool canAddFolder READ canAddFolder NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Takes over the editor, which must not be null: the constructor connects to it and the
    // getters dereference it without a test.
    CloneFoldersSheetModel(std::unique_ptr<mgkit::CloneFoldersEditorModel> editor, QObject* parent = nullptr);
    ~CloneFoldersSheetModel() override;

    // The reference is valid only as long as this model lives. Changes made through it reach the
    // sheet too, since they pass through the same signal.
    mgkit::CloneFoldersEditorModel& editor() const { return *editor_; }
    // Bound as a constant property, so QML doesn't read it again if the project is renamed while
    // the sheet is open.
    QString title() const;
    QString pickerTitle() const { return CloneFoldersText::pickerTitle; }
    QString footnote() const { return CloneFoldersText::footnote; }
    QString addTitle() const { return CloneFoldersText::addFolder; }
    QString folderPrompt() const { return CloneFoldersText::folderPrompt; }
    QString saveTitle() const { return CloneFoldersText::save; }
    QStringList choices() const;
    int choice() const;
    void setChoice(int index);
    // The folder list matters only for the custom choice; the other choices hide it.
    bool showsFolders() const { return editor_->choice() == mgkit::CloneFoldersChoice::custom; }
    QStringList folders() const;
    QString newFolder() const;
    // Emits nothing itself: the notification for the binding comes from the editor.
    void setNewFolder(const QString& text);
    bool canAddFolder() const { return editor_->canAddFolder(); }
    bool isSaving() const { return editor_->isSaving(); }
    QString error() const;

    // Adds the typed folder when it may be added; else nothing (also for Return).
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void removeFolder(const QString& folder);
    // Sends the choice's list; the sheet closes when the host took it, else shows the error.
    Q_INVOKABLE void save();
    // Only announces the closing; it neither changes the editor nor sends anything to the host.
    Q_INVOKABLE void cancel() { emit closed(); }

signals:
    // Shared by all changing properties, so one edit makes QML read each of them again; their
    // getters should stay cheap and free of side effects.
    void changed();
    void closed();

private:
    // Never reassigned after construction, which keeps the signal connection and the references
    // given out by editor() tied to one object.
    std::unique_ptr<mgkit::CloneFoldersEditorModel> editor_;
};

} // namespace mgdesktop
