#pragma once

#include "core/editing/EntryPipeline.h"
#include "core/lists/EntryActions.h"
#include "core/shell/Location.h"
#include "ui/common/MenuItem.h"
#include "ui/editor/Editor.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace penlet::ui {

class ConflictResolver;
class ConflictUndoBar;
class JournalDocHeader;

// The right-hand pane: the selected entry in the editor, with its empty, loading and not-found
// states, the trash toolbar, the content column and the date header of journal entries; an entry
// in conflict shows the conflict resolver instead of the editor.
class MainPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FADE_MS = 180;

    MainPanel(editing::EntryPipelineContext context, QWidget* parent = nullptr);
    ~MainPanel() override;

    void setLocation(const shell::Location& location);
    editing::EntryPipeline& pipeline() { return m_pipeline; }
    editor::Editor* editor() const { return m_editor; }
    // Hands the editor's last change to the pipeline and starts writing it at once; the write is
    // with the database before this returns (the window is closing, hiding or reloading).
    void flushNow();
    bool readOnly() const;
    // The narrow layout's full-screen entry: the editor always starts in live preview, and the
    // trash offers "Delete" with the question that speaks of an entry.
    void setNarrow(bool narrow);
    QToolButton* deleteForeverButton() const { return m_deleteForever; }

    // The items the pane adds to the editor's menu (also used by tests).
    MenuItems prependedMenuItems();
    MenuItems appendedMenuItems();
    QWidget* toolbar() const { return m_toolbar; }
    ConflictResolver* conflictResolver() const { return m_resolver; }
    ConflictUndoBar* conflictUndoBar() const { return m_undoBar; }
    JournalDocHeader* dateHeader() const { return m_dateHeader; }

Q_SIGNALS:
    void locationRequested(const shell::Location& location);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct EditorShape
    {
        QString id;
        QString mode;
        bool lineNumbers = false;
        bool wrap = true;
        bool readOnly = false;
        bool operator==(const EditorShape&) const = default;
    };

    void onPipelineState();
    void showState();
    void rebuildEditor(bool fade);
    void dropEditor();
    EditorShape shapeNow() const;
    void placeColumn();
    void restyle();
    void clearSelection();
    QCoro::Task<void> moveToTrash();
    QCoro::Task<void> restore();
    QCoro::Task<void> deleteForever();
    void changeIcon();
    void editDate();
    QCoro::Task<void> saveDate(QString id, QString date);

    editing::EntryPipelineContext m_ctx;
    editing::EntryPipeline m_pipeline;
    lists::EntryActions m_actions;
    shell::Location m_location;
    QStackedLayout* m_states;
    QWidget* m_empty;
    QWidget* m_loadingPage;
    QWidget* m_notFound;
    QWidget* m_content;
    ConflictResolver* m_resolver;
    ConflictUndoBar* m_undoBar;
    QWidget* m_toolbar;
    QToolButton* m_restore;
    QToolButton* m_deleteForever;
    QWidget* m_column;
    JournalDocHeader* m_dateHeader;
    QPointer<editor::Editor> m_editor;
    EditorShape m_shape;
    bool m_narrow = false;
};

} // namespace penlet::ui
