#pragma once

#include "core/editing/EntryPipeline.h"
#include "core/sync/ConflictMerge.h"
#include "core/sync/ConflictResolution.h"
#include "ui/conflict/ConflictUndoBar.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace penlet::ui {

class BlockChoiceList;
class HunkPaneView;
class MergedTextField;
class PaneSection;

// The resolution screen, shown in place of the editor while the open entry is in conflict: this
// device's text ("Yours"), the remote one ("Theirs") and the merged result between them, built
// block by block or edited by hand; then "Save merged", "Keep mine" or "Use remote".
class ConflictResolver : public QWidget
{
    Q_OBJECT

public:
    // From this window width on the three panes stand side by side.
    static constexpr int SIDE_BY_SIDE_MIN_WIDTH = 900;

    // `reload` runs after each resolution (the open entry is read again).
    ConflictResolver(editing::EntryPipelineContext context, std::function<void()> reload, QWidget* parent = nullptr);
    ~ConflictResolver() override;

    // The entry's row, whenever it is (re)loaded while in conflict. Both texts are read again; the
    // blocks start over only as ConflictMerge::adopt says.
    void setEntry(const store::EntryRecord& row);

    const sync::ConflictMerge& merge() const { return m_merge; }
    // Both texts of the current entry have been read and shown.
    bool isReady() const { return m_ready; }
    bool isBusy() const { return m_busy; }
    bool isSideBySide() const { return m_sideBySide; }

    // A block's choice as the row's buttons ask for it: after hand edits, only once the user agrees.
    void requestChoice(int block, sync::Decision decision);
    QCoro::Task<void> resolve(sync::Resolution resolution);
    // Puts a resolved conflict back (the undo offered after a resolution) and reloads the entry.
    QCoro::Task<void> undo(ConflictUndo undo);

Q_SIGNALS:
    // A resolution is stored; what it replaced, for the undo.
    void resolved(const penlet::ui::ConflictUndo& undo);
    // The two texts were read and the screen shows them (also after a rebuild).
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Sides;

    QCoro::Task<void> load(store::EntryRecord row);
    void showMerge();
    void updateLayout();
    void restyle();

    editing::EntryPipelineContext m_ctx;
    std::function<void()> m_reload;
    sync::ConflictMerge m_merge;
    std::optional<store::EntryRecord> m_row;
    quint64 m_generation = 0;
    bool m_ready = false;
    bool m_busy = false;
    bool m_sideBySide = true;
    QPointer<QWidget> m_watchedWindow;

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_saveMerged;
    QPushButton* m_keepMine;
    QPushButton* m_useRemote;
    HunkPaneView* m_yours;
    HunkPaneView* m_theirs;
    BlockChoiceList* m_blocks;
    MergedTextField* m_mergedField;
    PaneSection* m_yoursSection;
    PaneSection* m_mergedSection;
    PaneSection* m_theirsSection;
    QBoxLayout* m_buttons;
    QBoxLayout* m_body;
};

} // namespace penlet::ui
