/*
 * Builds the wide form of the interface: a navigation pane, a list and a main area in one row,
 * split by draggable dividers. That row sits in a stacked layout with a loading skeleton and an
 * error view, and the database state picks which one shows. Pane widths and collapsed flags live
 * in the PaneLayoutStore. The dividers, the restore button and the pane signals write to the
 * store, and its changed signal drives applyPanes. Placeholders fill the list and main slots until
 * bindEntries swaps in the real panes, and setSection adds a settings screen to the row while the
 * section is Settings.
 */
#include "ui/frame/ThreePaneLayout.h"

#include "core/lists/EntryActions.h"
#include "core/shell/PaneLayoutStore.h"
#include "ui/entry/MainPanel.h"
#include "ui/frame/DatabaseErrorView.h"
#include "ui/frame/DatabaseSkeleton.h"
#include "ui/frame/DatabaseStateStack.h"
#include "ui/frame/PaneCycler.h"
#include "ui/frame/PaneDivider.h"
#include "ui/frame/PlaceholderPane.h"
#include "ui/frame/SectionTitle.h"
#include "ui/lists/EntryListPane.h"
#include "ui/navigation/NavigationPane.h"
#include "ui/navigation/SyncIndicator.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QtDebug>
#include <QToolButton>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

// The round "Restore hidden pane" button.
class RestoreButton : public QToolButton
{
public:
    // The fixed 36-pixel square leaves room for the 34-pixel circle plus its shadow, which is
    // offset by up to 2 pixels.
    explicit RestoreButton(QWidget* parent) : QToolButton(parent)
    {
        setAccessibleName(QStringLiteral("Restore hidden pane"));
        setToolTip(QStringLiteral("Restore hidden pane"));
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Paints a faint shadow circle shifted 1 right and 2 down, then the bordered surface circle,
    // then an 18-pixel chevron at 8,8, centred because 8 + 18 + 8 = 34.
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 24));
        painter.drawEllipse(QRectF(1, 2, 34, 34));
        painter.setPen(QPen(c.border, 1));
        painter.setBrush(c.surface);
        painter.drawEllipse(QRectF(0.5, 0.5, 34, 34));
        painter.drawPixmap(QPointF(8, 8),
                           featherPixmap(QStringLiteral("chevron-right"), c.text, 18, devicePixelRatioF()));
    }
};

} // namespace

ThreePaneLayout::ThreePaneLayout(shell::PaneLayoutStore& panes, QWidget* parent)
    : QWidget(parent), m_panes(panes), m_states(new QStackedLayout(this)), m_panesView(new QWidget(this)),
      m_skeleton(new DatabaseSkeleton(DatabaseSkeleton::Shape::ThreePanes, this)),
      m_error(new DatabaseErrorView(this)), m_navigation(new NavigationPane(m_panesView)),
      m_sidebarDivider(new PaneDivider(QStringLiteral("Resize sidebar"), m_panesView)),
      m_list(new PlaceholderPane(QStringLiteral("Entry list"), QString(), PlaceholderPane::Surface::Bg,
                                 m_panesView)),
      m_listDivider(new PaneDivider(QStringLiteral("Resize list"), m_panesView)),
      m_main(new PlaceholderPane(QStringLiteral("Main panel"), QString(), PlaceholderPane::Surface::Surface,
                                 m_panesView)),
      m_restore(new RestoreButton(m_panesView))
{
    // The panes view is added first, so it is the current page until a database state switches to
    // the skeleton or the error view.
    m_states->addWidget(m_panesView);
    m_states->addWidget(m_skeleton);
    m_states->addWidget(m_error);
    connect(m_error, &DatabaseErrorView::retryRequested, this, &ThreePaneLayout::retryRequested);

    connect(m_navigation, &NavigationPane::locationRequested, this, &ThreePaneLayout::locationRequested);
    connect(m_navigation, &NavigationPane::searchRequested, this, &ThreePaneLayout::searchRequested);
    connect(m_navigation, &NavigationPane::settingsRequested, this, &ThreePaneLayout::settingsRequested);
    // Collapsing only changes the store; the changed connection below then hides the pane through
    // applyPanes.
    connect(m_navigation, &NavigationPane::collapseRequested, this, [this] { m_panes.collapseLeft(); });
    connect(m_navigation, &NavigationPane::syncRequested, this, &ThreePaneLayout::syncRequested);

    auto* row = new QHBoxLayout(m_panesView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_navigation);
    row->addWidget(m_sidebarDivider);
    row->addWidget(m_list);
    row->addWidget(m_listDivider);
    row->addWidget(m_main, 1);

    // Each drag adds its distance to the width saved when the drag started: starting at 240 and
    // dragged 30, the pane is set to 270.
    connect(m_sidebarDivider, &PaneDivider::dragStarted, this,
            [this] { m_dragStartWidth = m_panes.leftPaneWidth(); });
    connect(m_sidebarDivider, &PaneDivider::dragged, this,
            [this](int distance) { m_panes.setLeftPaneWidth(m_dragStartWidth + distance); });
    connect(m_sidebarDivider, &PaneDivider::doubleClicked, this, [this] { m_panes.collapseLeft(); });
    connect(m_listDivider, &PaneDivider::dragStarted, this,
            [this] { m_dragStartWidth = m_panes.middlePaneWidth(); });
    connect(m_listDivider, &PaneDivider::dragged, this,
            [this](int distance) { m_panes.setMiddlePaneWidth(m_dragStartWidth + distance); });
    // Double-clicking the list divider collapses both the navigation and the list panes, leaving
    // only the main area.
    connect(m_listDivider, &PaneDivider::doubleClicked, this, [this] {
        m_panes.collapseLeft();
        m_panes.collapseMiddle();
    });
    // Each click restores one pane, the list first: with both collapsed, the first click brings
    // back the list and the second the navigation pane.
    connect(m_restore, &QToolButton::clicked, this, [this] {
        if (m_panes.middleCollapsed())
            m_panes.expandMiddle();
        else
            m_panes.expandLeft();
    });
    // Connected before the first applyPanes, so the store's widths apply now and again on every
    // later change.
    connect(&m_panes, &shell::PaneLayoutStore::changed, this, &ThreePaneLayout::applyPanes);
    applyPanes();
    // The lambda reads the members at each call, so after bindEntries it yields the real entry
    // panes rather than the deleted placeholders.
    new PaneCycler(this, [this] { return QList<QWidget*>{m_navigation, m_list, m_main}; });
}

void ThreePaneLayout::setSection(shell::Section section)
{
    // The casts give null once bindEntries has replaced the placeholders, so captions change only
    // while placeholders are shown.
    if (auto* list = qobject_cast<PlaceholderPane*>(m_list))
        list->setCaption(sectionTitle(section));
    if (auto* main = qobject_cast<PlaceholderPane*>(m_main))
        main->setCaption(section == shell::Section::Settings ? QStringLiteral("Settings") : QString());
    // Without a settings factory the Settings section gets no screen, only the placeholder
    // caption.
    const bool settings = section == shell::Section::Settings && m_settingsFactory;
    // The screen is built once and appended after the main area with stretch 1.
    if (settings && !m_settings) {
        m_settings = m_settingsFactory(m_panesView, [this] { Q_EMIT settingsCloseRequested(); });
        static_cast<QHBoxLayout*>(m_panesView->layout())->addWidget(m_settings, 1);
    } else if (!settings && m_settings) {
        m_settings->hide(); // may be inside its own "Done" handler: goes later
        m_settings->deleteLater();
        m_settings = nullptr;
    }
    m_main->setVisible(!m_settings);
}

SyncIndicator* ThreePaneLayout::syncIndicator() const
{
    return m_navigation->syncIndicator();
}

void ThreePaneLayout::setSurfaces(bool journalEnabled, bool notesEnabled)
{
    m_navigation->setSurfaces(journalEnabled, notesEnabled);
}

void ThreePaneLayout::bindEntries(const editing::EntryPipelineContext& context)
{
    // Binding happens once; later calls are ignored.
    if (m_listPane)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_panesView->layout());
    m_listPane = new EntryListPane(context, m_panesView);
    m_mainPanel = new MainPanel(context, m_panesView);
    // replaceWidget hands back the layout item that held the placeholder, which the caller owns,
    // hence the delete; the placeholder widgets themselves are deleted below.
    delete row->replaceWidget(m_list, m_listPane);
    delete row->replaceWidget(m_main, m_mainPanel);
    // The replacement item gets no stretch, so the main panel is given stretch 1 again to take the
    // remaining width.
    row->setStretchFactor(m_mainPanel, 1);
    delete m_list;
    delete m_main;
    // From here on m_list and m_main point at the real panes, so applyPanes and the pane cycler
    // size and visit them.
    m_list = m_listPane;
    m_main = m_mainPanel;
    connect(m_listPane, &EntryListPane::locationRequested, this, &ThreePaneLayout::locationRequested);
    connect(m_mainPanel, &MainPanel::locationRequested, this, &ThreePaneLayout::locationRequested);
    m_navigation->bind(context);
    m_listPane->setTagIndex(m_navigation->tagIndex());
    connect(m_navigation, &NavigationPane::conflictRequested, this, [this, context] {
        // The newest entry in conflict, opened in its section.
        auto open = [](QPointer<ThreePaneLayout> self,
                       editing::EntryPipelineContext ctx) -> QCoro::Task<void> {
            try {
                lists::EntryActions actions(ctx.localDb, ctx.app, ctx.changes, ctx.clock);
                auto reading = actions.newestConflict();
                const std::optional<store::EntryRecord> newest = co_await reading;
                // After resuming, a destroyed layout or no entry in conflict ends the task without
                // a request.
                if (!self || !newest)
                    co_return;
                // Journal entries open in Journal; every other entry type opens in Notes.
                const shell::Section section = newest->entryType == store::ENTRY_TYPE_JOURNAL
                                                   ? shell::Section::Journal
                                                   : shell::Section::Notes;
                Q_EMIT self->locationRequested(shell::entryLocation(section, newest->id));
            } catch (const std::exception& error) {
                // The returned task is not awaited by anyone, so a failed read is only logged.
                qWarning() << "Failed to load conflicts on tap:" << error.what();
            }
        };
        open(this, context);
    });
    connect(m_listPane, &EntryListPane::collapseRequested, this, [this] {
        m_panes.collapseLeft();
        m_panes.collapseMiddle();
    });
    // Reapplied so the new list pane takes the store's width and collapsed state.
    applyPanes();
}

void ThreePaneLayout::reclaimEntries()
{
    // Nothing to do before bindEntries, or while the panes are still children of the panes view.
    if (!m_listPane || m_listPane->parentWidget() == m_panesView)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_panesView->layout());
    m_listPane->setParent(m_panesView);
    m_mainPanel->setParent(m_panesView);
    // With the borrowed panes gone, the row holds the navigation pane, the sidebar divider and the
    // list divider. Index 2 puts the list after the sidebar divider, and index 4 then puts the
    // main panel after the list divider.
    row->insertWidget(2, m_listPane);
    row->insertWidget(4, m_mainPanel, 1);
    m_listPane->show();
    // The main panel stays hidden while the settings screen fills its place.
    m_mainPanel->setVisible(!m_settings);
    applyPanes();
}

void ThreePaneLayout::setLocation(const shell::Location& location)
{
    m_navigation->setLocation(location);
    // Beside the settings screen the list keeps the section it showed (it has no list of its own).
    if (shell::sectionOf(location.path) == shell::Section::Settings)
        return;
    if (m_listPane)
        m_listPane->setLocation(location);
    if (m_mainPanel)
        m_mainPanel->setLocation(location);
}

void ThreePaneLayout::setDatabaseState(const DatabaseState& state)
{
    showDatabaseState(*m_states, state, m_panesView, m_skeleton, m_error);
}

void ThreePaneLayout::applyPanes()
{
    // Widths are set even on collapsed panes, so an expanded pane comes back at its stored width.
    m_navigation->setFixedWidth(m_panes.leftPaneWidth());
    m_list->setFixedWidth(m_panes.middlePaneWidth());
    m_navigation->setVisible(!m_panes.leftCollapsed());
    m_sidebarDivider->setVisible(!m_panes.leftCollapsed());
    m_list->setVisible(!m_panes.middleCollapsed());
    m_listDivider->setVisible(!m_panes.middleCollapsed());
    m_restore->setVisible(m_panes.leftCollapsed() || m_panes.middleCollapsed());
    // The restore button is not in the row layout, so it is raised each time to stay drawn above
    // the panes.
    m_restore->raise();
}

void ThreePaneLayout::resizeEvent(QResizeEvent*)
{
    // Keeps the restore button 16 pixels from the left and bottom edges: at height 600 its top
    // lands at 600 − 16 − 36 = 548.
    m_restore->move(16, height() - 16 - m_restore->height());
}

} // namespace penlet::ui
