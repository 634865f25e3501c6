#pragma once

#include "core/editing/EntryPipeline.h"
#include "core/lists/EntryActions.h"
#include "core/lists/EntryListLoader.h"
#include "core/shell/Location.h"
#include "ui/common/MenuItem.h"

#include <QCoroTask>
#include <QListView>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace penlet::shell {
class NavigationState;
}
namespace penlet::tags {
class TagIndex;
}

namespace penlet::ui {

class EntryCardDelegate;
class JournalCalendarView;
class EntryListModel;
class EntryRowDelegate;
class TagChipBar;

// The list itself: rows by pointer (click, Ctrl+click, right-click) and by keyboard (Up/Down move,
// Enter opens, Escape ends bulk mode).
class EntryListView : public QListView
{
    Q_OBJECT

public:
    using QListView::QListView;

    // Scrolling on past the top by this much asks for a refresh (the narrow layout's pull).
    static constexpr int PULL_DISTANCE = 240;
    void setPullToRefresh(bool on);

Q_SIGNALS:
    void rowActivated(int row, Qt::KeyboardModifiers modifiers);
    void rowMenuRequested(int row, const QPoint& globalPos);
    void escapePressed();
    void refreshPulled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_pullToRefresh = false;
    int m_pulled = 0;
};

// The middle pane: the entries of the current section (journal, notes of a tag, pinned, trash),
// page by page, with the header, the row menu, bulk mode and rename in place.
class EntryListPane : public QWidget
{
    Q_OBJECT

public:
    EntryListPane(editing::EntryPipelineContext context, QWidget* parent = nullptr);

    void setLocation(const shell::Location& location);
    // Where the journal calendar keeps its month.
    void setNavigationState(shell::NavigationState* navigation);
    // The journal calendar, made when first shown; null before.
    JournalCalendarView* calendarView() const { return m_calendar; }
    bool showsCalendar() const;
    // The narrow layout's screens: entries as cards under a large title, no calendar toggle and no
    // collapse button; the notes screen has its tag chips, the trash its retention notice, and the
    // list refreshes (and syncs) when pulled down past its top.
    void setNarrow(bool narrow);
    // The tags in use, for the narrow notes screen's chips.
    void setTagIndex(tags::TagIndex* index);
    TagChipBar* tagChips() const { return m_chips; }
    QLabel* retentionNotice() const { return m_retention; }
    bool refreshing() const { return m_refreshing; }
    bool narrow() const { return m_narrow; }
    lists::EntryListLoader& loader() { return m_loader; }
    EntryListView* view() const { return m_view; }
    EntryListModel* model() const { return m_model; }
    bool bulkMode() const;
    // The header's title: the section, the tag, or "{n} selected" in bulk mode.
    QString headerTitle() const;
    void setBulkMode(bool on);
    // The entry's row turns into a title field.
    void startRename(const QString& id);
    QLineEdit* renameField() const { return m_rename; }
    // The items the row menu offers for a row (also used by tests).
    MenuItems rowMenuItems(const QString& id);
    // The items of the bulk menu.
    MenuItems bulkMenuItems();
    // The new-entry action of the window: a journal entry dated now, or a note with the tag.
    QCoro::Task<void> createEntry();

Q_SIGNALS:
    void locationRequested(const shell::Location& location);
    void collapseRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    lists::ListParams paramsFor(const shell::Location& location) const;
    QString scrollKey() const;
    void onLoaderChanged();
    void showBody();
    void onScrolled(int value);
    void restyle();
    void select(const QString& id);
    void clearSelectionIf(const QStringList& ids);
    void onRowActivated(int row, Qt::KeyboardModifiers modifiers);
    void openRowMenu(int row, const QPoint& globalPos);
    QCoro::Task<void> showRowMenu(QString id, QPoint globalPos);
    void toggleBulk(const QString& id);
    void updateHeader();
    void updateEmptyTexts(shell::Section section);
    void refreshPulled();
    void finishRename(bool submit);
    store::PinFilter pinScope() const;
    QCoro::Task<void> movePin(QString id, store::PinDirection direction);
    QCoro::Task<void> confirmTrash(QStringList ids, bool bulk);
    QCoro::Task<void> confirmDeleteForever(QStringList ids, bool bulk);
    QCoro::Task<void> runBulk(const char* failurePhrase,
                              std::function<QCoro::Task<void>(QStringList)> action);
    void pickIcon(QStringList ids, std::optional<QString> current, const char* failurePhrase);
    void copyLink(const QString& id);

    editing::EntryPipelineContext m_ctx;
    lists::EntryListLoader m_loader;
    lists::EntryActions m_actions;
    shell::Location m_location;
    EntryListModel* m_model;
    EntryRowDelegate* m_delegate;
    EntryCardDelegate* m_cardDelegate = nullptr;
    bool m_narrow = false;
    EntryListView* m_view;
    QStackedLayout* m_body;
    QWidget* m_spinnerPage;
    QWidget* m_emptyPage;
    QLabel* m_emptyTitle;
    QLabel* m_emptyHint;
    QLabel* m_title;
    QLabel* m_count;
    QToolButton* m_selectAll;
    QToolButton* m_cancelBulk;
    QToolButton* m_newEntry;
    QToolButton* m_collapse;
    QToolButton* m_listToggle;
    QToolButton* m_calendarToggle;
    JournalCalendarView* m_calendar = nullptr;
    shell::NavigationState* m_navigation = nullptr;
    QWidget* m_moreSpinner;
    QLineEdit* m_rename;
    TagChipBar* m_chips;
    QLabel* m_retention;
    QWidget* m_pullSpinner;
    QPointer<tags::TagIndex> m_tagIndex;
    bool m_refreshing = false;
    QString m_renamingId;
    QString m_lastRestoredKey;
    bool m_restorePending = false;
};

} // namespace penlet::ui
