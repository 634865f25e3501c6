#pragma once

#include "core/shell/Location.h"
#include "core/tags/TagActions.h"
#include "ui/navigation/TagRenameDialog.h"

#include <QObject>
#include <QPointer>

namespace penlet::editing {
struct EntryPipelineContext;
}
namespace penlet::tags {
class TagIndex;
}

namespace penlet::ui {

// The tag menu and what its items do: "Rename tag" (the rename dialog with the count of notes),
// "Move up" / "Move down" in custom order, and "Delete tag" after a confirmation. Outcomes are
// toasts; the selection follows a renamed or deleted tag that the notes section was showing.
class TagBrowser : public QObject
{
    Q_OBJECT

public:
    TagBrowser(QWidget* anchor, const editing::EntryPipelineContext& context, tags::TagIndex& index);

    void setLocation(const shell::Location& location) { m_location = location; }
    // The menu for one tag at a screen position.
    void openMenu(const QPoint& globalPos, const QString& path);

    // The menu's actions, also reachable without the menu.
    QCoro::Task<void> rename(QString path);
    QCoro::Task<void> remove(QString path);
    QCoro::Task<void> move(QString path, int step);

    TagRenameDialog* renameDialog() const { return m_dialog; }

Q_SIGNALS:
    void locationRequested(const shell::Location& location);

private:
    QCoro::Task<void> applyRename(QString oldPath, QString newPath);
    void followSelection(const QString& oldPath, const QString& newPath);

    QWidget* m_anchor;
    const shell::AppStore& m_app;
    tags::TagIndex& m_index;
    tags::TagActions m_actions;
    shell::Location m_location;
    QPointer<TagRenameDialog> m_dialog;
};

} // namespace penlet::ui
