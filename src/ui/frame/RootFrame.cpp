#include "ui/frame/RootFrame.h"

#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"
#include "core/shell/PaneLayoutStore.h"
#include "core/shell/Scales.h"
#include "core/store/LocalDb.h"
#include "ui/brand/PenletIcon.h"
#include "ui/frame/DatabaseErrorView.h"
#include "ui/frame/DatabaseSkeleton.h"
#include "ui/frame/GlobalInput.h"
#include "ui/frame/NotFoundScreen.h"
#include "ui/frame/OthersSheet.h"
#include "ui/frame/PaneCycler.h"
#include "ui/frame/PaneDivider.h"
#include "ui/frame/PlaceholderPane.h"
#include "ui/frame/SearchPalettePlaceholder.h"
#include "ui/entry/MainPanel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/navigation/SyncIndicator.h"

#include <QCoroTask>
#include <QtDebug>
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

// Both layouts put the skeleton and the error view beside their content in one stack.
void showDatabaseState(QStackedLayout& states, const DatabaseState& state, QWidget* content, QWidget* skeleton,
                       DatabaseErrorView* error)
{
    error->setMessage(state.message);
    switch (state.kind) {
    case DatabaseState::Kind::Loading:
        states.setCurrentWidget(skeleton);
        break;
    case DatabaseState::Kind::Failed:
        states.setCurrentWidget(error);
        break;
    case DatabaseState::Kind::Ready:
        states.setCurrentWidget(content);
        break;
    }
}

QString sectionTitle(shell::Section section)
{
    switch (section) {
    case shell::Section::Journal:
        return QStringLiteral("Journal");
    case shell::Section::Notes:
        return QStringLiteral("Notes");
    case shell::Section::Pinned:
        return QStringLiteral("Pinned");
    case shell::Section::Trash:
        return QStringLiteral("Trash");
    case shell::Section::Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

// The bar under the narrow layout: `surface` with a hairline on top.
class TabBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.fillRect(rect(), c.surface);
        painter.fillRect(QRect(0, 0, width(), 1), c.border);
    }
};

// The round "Restore hidden pane" button.
class RestoreButton : public QToolButton
{
public:
    explicit RestoreButton(QWidget* parent)
        : QToolButton(parent)
    {
        setAccessibleName(QStringLiteral("Restore hidden pane"));
        setToolTip(QStringLiteral("Restore hidden pane"));
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
    }

protected:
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
        painter.drawPixmap(QPointF(8, 8), featherPixmap(QStringLiteral("chevron-right"), c.text, 18, devicePixelRatioF()));
    }
};

} // namespace

ThreePaneLayout::ThreePaneLayout(shell::PaneLayoutStore& panes, QWidget* parent)
    : QWidget(parent)
    , m_panes(panes)
    , m_states(new QStackedLayout(this))
    , m_panesView(new QWidget(this))
    , m_skeleton(new DatabaseSkeleton(DatabaseSkeleton::Shape::ThreePanes, this))
    , m_error(new DatabaseErrorView(this))
    , m_navigation(new PlaceholderPane(QStringLiteral("Navigation pane"), QString(),
                                       PlaceholderPane::Surface::Surface, m_panesView))
    , m_sidebarDivider(new PaneDivider(QStringLiteral("Resize sidebar"), m_panesView))
    , m_list(new PlaceholderPane(QStringLiteral("Entry list"), QString(), PlaceholderPane::Surface::Bg, m_panesView))
    , m_listDivider(new PaneDivider(QStringLiteral("Resize list"), m_panesView))
    , m_main(new PlaceholderPane(QStringLiteral("Main panel"), QString(), PlaceholderPane::Surface::Surface,
                                 m_panesView))
    , m_restore(new RestoreButton(m_panesView))
{
    m_states->addWidget(m_panesView);
    m_states->addWidget(m_skeleton);
    m_states->addWidget(m_error);
    connect(m_error, &DatabaseErrorView::retryRequested, this, &ThreePaneLayout::retryRequested);

    // The navigation pane's header: the mark at 24 beside the wordmark; the sections below.
    auto* navigation = new QVBoxLayout(m_navigation);
    navigation->setContentsMargins(12, 16, 12, 16);
    navigation->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 12);
    header->setSpacing(8);
    header->addWidget(new PenletIcon(24, PenletIcon::Variant::Full, m_navigation), 0, Qt::AlignTop);
    header->addWidget(new PenletWordmark(20, m_navigation), 0, Qt::AlignTop);
    header->addStretch(1);
    navigation->addLayout(header);
    for (const shell::Section section :
         {shell::Section::Journal, shell::Section::Notes, shell::Section::Pinned, shell::Section::Trash}) {
        auto* button = new QToolButton(m_navigation);
        button->setText(sectionTitle(section));
        button->setAccessibleName(sectionTitle(section));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setIconSize(QSize(18, 18));
        navigation->addWidget(button);
        m_sectionButtons.append({button, section});
        connect(button, &QToolButton::clicked, this,
                [this, section] { Q_EMIT locationRequested(shell::withSection(section)); });
    }
    navigation->addStretch(1);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &ThreePaneLayout::restyleSections);
    restyleSections();

    auto* row = new QHBoxLayout(m_panesView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_navigation);
    row->addWidget(m_sidebarDivider);
    row->addWidget(m_list);
    row->addWidget(m_listDivider);
    row->addWidget(m_main, 1);

    connect(m_sidebarDivider, &PaneDivider::dragStarted, this, [this] { m_dragStartWidth = m_panes.leftPaneWidth(); });
    connect(m_sidebarDivider, &PaneDivider::dragged, this,
            [this](int distance) { m_panes.setLeftPaneWidth(m_dragStartWidth + distance); });
    connect(m_sidebarDivider, &PaneDivider::doubleClicked, this, [this] { m_panes.collapseLeft(); });
    connect(m_listDivider, &PaneDivider::dragStarted, this, [this] { m_dragStartWidth = m_panes.middlePaneWidth(); });
    connect(m_listDivider, &PaneDivider::dragged, this,
            [this](int distance) { m_panes.setMiddlePaneWidth(m_dragStartWidth + distance); });
    connect(m_listDivider, &PaneDivider::doubleClicked, this, [this] {
        m_panes.collapseLeft();
        m_panes.collapseMiddle();
    });
    connect(m_restore, &QToolButton::clicked, this, [this] {
        if (m_panes.middleCollapsed())
            m_panes.expandMiddle();
        else
            m_panes.expandLeft();
    });
    connect(&m_panes, &shell::PaneLayoutStore::changed, this, &ThreePaneLayout::applyPanes);
    applyPanes();
    new PaneCycler(this, [this] { return QList<QWidget*>{m_navigation, m_list, m_main}; });
}

void ThreePaneLayout::setSection(shell::Section section)
{
    if (auto* list = qobject_cast<PlaceholderPane*>(m_list))
        list->setCaption(sectionTitle(section));
    if (auto* main = qobject_cast<PlaceholderPane*>(m_main))
        main->setCaption(section == shell::Section::Settings ? QStringLiteral("Settings") : QString());
    for (auto& [button, buttonSection] : m_sectionButtons)
        button->setProperty("active", buttonSection == section);
    restyleSections();
}

void ThreePaneLayout::restyleSections()
{
    const UiColors c = ThemeService::currentColors();
    const auto glyphOf = [](shell::Section section) {
        switch (section) {
        case shell::Section::Journal:
            return QStringLiteral("book");
        case shell::Section::Notes:
            return QStringLiteral("file-text");
        case shell::Section::Pinned:
            return QStringLiteral("bookmark");
        default:
            return QStringLiteral("trash-2");
        }
    };
    for (auto& [button, section] : m_sectionButtons) {
        const bool active = button->property("active").toBool();
        button->setIcon(featherIcon(glyphOf(section), active ? c.accent : c.textSecondary, 18));
        if (ThemeService* theme = ThemeService::current())
            button->setFont(theme->uiFont(14, active ? 600 : 500));
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 7px 8px; "
                           "text-align: left; }")
                .arg((active ? c.accent : c.text).name(), active ? c.accentLight.name() : QStringLiteral("transparent")));
    }
}

void ThreePaneLayout::bindEntries(const editing::EntryPipelineContext& context)
{
    if (m_listPane)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_panesView->layout());
    m_listPane = new EntryListPane(context, m_panesView);
    m_mainPanel = new MainPanel(context, m_panesView);
    delete row->replaceWidget(m_list, m_listPane);
    delete row->replaceWidget(m_main, m_mainPanel);
    row->setStretchFactor(m_mainPanel, 1);
    delete m_list;
    delete m_main;
    m_list = m_listPane;
    m_main = m_mainPanel;
    connect(m_listPane, &EntryListPane::locationRequested, this, &ThreePaneLayout::locationRequested);
    connect(m_mainPanel, &MainPanel::locationRequested, this, &ThreePaneLayout::locationRequested);
    m_syncIndicator = new SyncIndicator(context.app, m_navigation);
    static_cast<QVBoxLayout*>(m_navigation->layout())->addWidget(m_syncIndicator, 0, Qt::AlignLeft);
    connect(m_syncIndicator, &SyncIndicator::syncRequested, this, &ThreePaneLayout::syncRequested);
    connect(m_syncIndicator, &SyncIndicator::conflictRequested, this, [this, context] {
        // The newest entry in conflict, opened in its section.
        auto open = [](QPointer<ThreePaneLayout> self, editing::EntryPipelineContext ctx) -> QCoro::Task<void> {
            try {
                lists::EntryActions actions(ctx.localDb, ctx.app, ctx.changes, ctx.clock);
                auto reading = actions.newestConflict();
                const std::optional<store::EntryRecord> newest = co_await reading;
                if (!self || !newest)
                    co_return;
                const shell::Section section = newest->entryType == store::ENTRY_TYPE_JOURNAL
                                                   ? shell::Section::Journal
                                                   : shell::Section::Notes;
                Q_EMIT self->locationRequested(shell::entryLocation(section, newest->id));
            } catch (const std::exception& error) {
                qWarning() << "Failed to load conflicts on tap:" << error.what();
            }
        };
        open(this, context);
    });
    connect(m_listPane, &EntryListPane::collapseRequested, this, [this] {
        m_panes.collapseLeft();
        m_panes.collapseMiddle();
    });
    applyPanes();
}

void ThreePaneLayout::reclaimEntries()
{
    if (!m_listPane || m_listPane->parentWidget() == m_panesView)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_panesView->layout());
    m_listPane->setParent(m_panesView);
    m_mainPanel->setParent(m_panesView);
    row->insertWidget(2, m_listPane);
    row->insertWidget(4, m_mainPanel, 1);
    m_listPane->show();
    m_mainPanel->show();
    applyPanes();
}

void ThreePaneLayout::setLocation(const shell::Location& location)
{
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
    m_navigation->setFixedWidth(m_panes.leftPaneWidth());
    m_list->setFixedWidth(m_panes.middlePaneWidth());
    m_navigation->setVisible(!m_panes.leftCollapsed());
    m_sidebarDivider->setVisible(!m_panes.leftCollapsed());
    m_list->setVisible(!m_panes.middleCollapsed());
    m_listDivider->setVisible(!m_panes.middleCollapsed());
    m_restore->setVisible(m_panes.leftCollapsed() || m_panes.middleCollapsed());
    m_restore->raise();
}

void ThreePaneLayout::resizeEvent(QResizeEvent*)
{
    m_restore->move(16, height() - 16 - m_restore->height());
}

NarrowLayout::NarrowLayout(QWidget* parent)
    : QWidget(parent)
    , m_states(new QStackedLayout)
    , m_column(new PlaceholderPane(QStringLiteral("Section"), QString(), PlaceholderPane::Surface::Bg, this))
    , m_skeleton(new DatabaseSkeleton(DatabaseSkeleton::Shape::OneColumn, this))
    , m_error(new DatabaseErrorView(this))
    , m_tabBar(new TabBar(this))
{
    m_states->addWidget(m_column);
    m_states->addWidget(m_skeleton);
    m_states->addWidget(m_error);
    connect(m_error, &DatabaseErrorView::retryRequested, this, &NarrowLayout::retryRequested);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(m_states, 1);
    column->addWidget(m_tabBar);
    m_tabBar->setFixedHeight(64);
    m_tabBar->setAccessibleName(QStringLiteral("Tabs"));
    auto* tabs = new QHBoxLayout(m_tabBar);
    tabs->setContentsMargins(8, 1, 8, 0);
    tabs->setSpacing(0);
    const struct
    {
        const char* label;
        const char* glyph;
        std::optional<shell::Section> section;
    } items[] = {{"Journal", "book", shell::Section::Journal},
                 {"Notes", "file", shell::Section::Notes},
                 {"Pinned", "bookmark", shell::Section::Pinned},
                 {"Others", "more-horizontal", std::nullopt}};
    for (const auto& item : items) {
        auto* button = new QToolButton(m_tabBar);
        button->setText(QString::fromLatin1(item.label));
        button->setAccessibleName(button->text());
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(22, 22));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(button);
        m_tabs.append({button, QString::fromLatin1(item.glyph)});
        if (item.section) {
            connect(button, &QToolButton::clicked, this, [this, section = *item.section] { Q_EMIT sectionRequested(section); });
        } else {
            // Others opens a sheet instead of changing the route.
            connect(button, &QToolButton::clicked, this, &NarrowLayout::othersRequested);
        }
    }
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &NarrowLayout::restyle);
    restyle();
}

void NarrowLayout::setSection(shell::Section section)
{
    m_section = section;
    m_column->setCaption(sectionTitle(section));
    restyle();
}

void NarrowLayout::setSurfaces(bool journalEnabled, bool notesEnabled)
{
    m_tabs[0].first->setVisible(journalEnabled);
    m_tabs[1].first->setVisible(notesEnabled);
}

void NarrowLayout::setDatabaseState(const DatabaseState& state)
{
    m_databaseState = state;
    showDatabaseState(*m_states, state, m_entries ? m_entries : static_cast<QWidget*>(m_column), m_skeleton, m_error);
}

void NarrowLayout::showEntries(QWidget* list, QWidget* panel, bool entryOpen)
{
    if (!m_entries) {
        m_entries = new QWidget(this);
        m_entryPages = new QStackedLayout(m_entries);
        m_listPage = new QWidget(m_entries);
        auto* listColumn = new QVBoxLayout(m_listPage);
        listColumn->setContentsMargins(0, 0, 0, 0);
        m_entryPage = new QWidget(m_entries);
        auto* entryColumn = new QVBoxLayout(m_entryPage);
        entryColumn->setContentsMargins(0, 0, 0, 0);
        entryColumn->setSpacing(0);
        auto* back = new QToolButton(m_entryPage);
        back->setText(QStringLiteral("Back"));
        back->setAccessibleName(QStringLiteral("Back"));
        back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        back->setIcon(featherIcon(QStringLiteral("chevron-left"), ThemeService::currentColors().accent, 20));
        back->setAutoRaise(true);
        back->setCursor(Qt::PointingHandCursor);
        back->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 10px 8px; }")
                                .arg(ThemeService::currentColors().accent.name()));
        connect(back, &QToolButton::clicked, this, &NarrowLayout::backRequested);
        entryColumn->addWidget(back, 0, Qt::AlignLeft);
        m_entryPages->addWidget(m_listPage);
        m_entryPages->addWidget(m_entryPage);
        m_states->addWidget(m_entries);
        setDatabaseState(m_databaseState);
    }
    if (list->parentWidget() != m_listPage) {
        list->setParent(m_listPage);
        m_listPage->layout()->addWidget(list);
        list->show();
    }
    if (panel->parentWidget() != m_entryPage) {
        panel->setParent(m_entryPage);
        static_cast<QVBoxLayout*>(m_entryPage->layout())->addWidget(panel, 1);
        panel->show();
    }
    list->setMaximumWidth(QWIDGETSIZE_MAX);
    list->setMinimumWidth(0);
    m_entryPages->setCurrentWidget(entryOpen ? m_entryPage : m_listPage);
}

void NarrowLayout::restyle()
{
    const UiColors c = ThemeService::currentColors();
    const int activeIndex = m_section == shell::Section::Journal ? 0
                            : m_section == shell::Section::Notes ? 1
                            : m_section == shell::Section::Pinned ? 2
                                                                  : -1;
    for (int i = 0; i < m_tabs.size(); ++i) {
        QToolButton* button = m_tabs[i].first;
        const QColor color = i == activeIndex ? c.accent : c.textMuted;
        button->setIcon(featherIcon(m_tabs[i].second, color, 22));
        if (ThemeService* theme = ThemeService::current())
            button->setFont(theme->uiFont(12, 500));
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }").arg(color.name()));
    }
    m_tabBar->update();
}

RootFrame::RootFrame(shell::PaneLayoutStore& panes, QWidget* parent)
    : QWidget(parent)
    , m_location(shell::Location::parse(shell::routes::journal))
    , m_stack(new QStackedLayout(this))
    , m_wide(new ThreePaneLayout(panes, this))
    , m_narrow(new NarrowLayout(this))
    , m_notFound(new NotFoundScreen(this))
    , m_input(nullptr)
    , m_panes(panes)
{
    setAccessibleName(QStringLiteral("Application frame"));
    m_stack->addWidget(m_wide);
    m_stack->addWidget(m_narrow);
    m_stack->addWidget(m_notFound);
    connect(m_narrow, &NarrowLayout::sectionRequested, this,
            [this](shell::Section section) { setLocation(shell::withSection(section)); });
    // Others opens the sheet instead of changing the route.
    connect(m_narrow, &NarrowLayout::othersRequested, this, [this] { setOthersSheetOpen(true); });
    connect(m_wide, &ThreePaneLayout::retryRequested, this, &RootFrame::retryDatabaseRequested);
    connect(m_wide, &ThreePaneLayout::locationRequested, this, &RootFrame::setLocation);
    connect(m_wide, &ThreePaneLayout::syncRequested, this, &RootFrame::syncRequested);
    connect(m_narrow, &NarrowLayout::retryRequested, this, &RootFrame::retryDatabaseRequested);
    connect(m_narrow, &NarrowLayout::backRequested, this,
            [this] { setLocation(shell::withSelectedEntryId(m_location, QString())); });
    connect(m_notFound, &NotFoundScreen::navigateRequested, this, &RootFrame::setLocation);
    connect(m_notFound, &NotFoundScreen::backRequested, this, [this] {
        if (canGoBack())
            goBack();
        else
            setLocation(m_notFound->homeLocation());
    });
    m_input = new GlobalInput(
        this, [this] { setSearchOpen(!m_searchOpen); }, [this] { return openSearchFromFind(); });
    setLocation(m_location);
}

void RootFrame::setLocation(const shell::Location& location)
{
    showLocation(location);
}

void RootFrame::pushLocation(const shell::Location& location)
{
    m_history.append(m_location);
    showLocation(location);
}

void RootFrame::goBack()
{
    if (m_history.isEmpty())
        return;
    showLocation(m_history.takeLast());
}

void RootFrame::showLocation(const shell::Location& requested)
{
    // "/others" is the narrow layout's tab, not a page: it lands on the notes.
    shell::Location location = shell::routeKind(requested.path) == shell::RouteKind::Others
                                   ? shell::withSection(shell::Section::Notes)
                                   : requested;
    if (m_switches && m_switches->loaded()) {
        if (auto redirect = shell::surfaceRedirect(location, m_switches->journalEnabled(), m_switches->notesEnabled()))
            location = *redirect;
    }
    m_location = location;
    const shell::Section section = shell::sectionOf(location.path);
    m_wide->setSection(section);
    m_narrow->setSection(section);
    m_notFound->setAttemptedPath(location.path);
    chooseLayout();
    if (shell::routeKind(location.path) == shell::RouteKind::Section)
        m_wide->setLocation(location);
    Q_EMIT locationChanged(m_location);
}

void RootFrame::bindEntries(const editing::EntryPipelineContext& context)
{
    m_wide->bindEntries(context);
    if (shell::routeKind(m_location.path) == shell::RouteKind::Section)
        m_wide->setLocation(m_location);
    placeEntryPanes();
}

void RootFrame::flushEntries()
{
    if (MainPanel* panel = m_wide->mainPanel())
        panel->flushNow();
}

bool RootFrame::isThreePane() const
{
    return m_stack->currentWidget() == m_wide;
}

bool RootFrame::isShowingNotFound() const
{
    return m_stack->currentWidget() == m_notFound;
}

void RootFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseLayout();
}

void RootFrame::chooseLayout()
{
    if (shell::routeKind(m_location.path) == shell::RouteKind::NotFound) {
        m_stack->setCurrentWidget(m_notFound);
        return;
    }
    const bool wide = width() >= shell::layout::threePaneMinWidth;
    if (wide && !m_panesLoaded) {
        // The persisted widths are read when the three panes are first shown.
        m_panesLoaded = true;
        m_panes.loadPersistedWidths();
    }
    m_stack->setCurrentWidget(wide ? static_cast<QWidget*>(m_wide) : m_narrow);
    placeEntryPanes();
}

void RootFrame::placeEntryPanes()
{
    EntryListPane* list = m_wide->listPane();
    MainPanel* panel = m_wide->mainPanel();
    if (!list)
        return;
    if (m_stack->currentWidget() == m_narrow)
        m_narrow->showEntries(list, panel, !shell::selectedEntryId(m_location).isEmpty());
    else
        m_wide->reclaimEntries();
}

void RootFrame::setDatabaseState(const DatabaseState& state)
{
    if (state == m_databaseState)
        return;
    m_databaseState = state;
    m_wide->setDatabaseState(state);
    m_narrow->setDatabaseState(state);
    Q_EMIT databaseStateChanged(state);
}

void RootFrame::setSearchOpen(bool open)
{
    if (m_store && m_store->searchOpen() != open) {
        m_store->setSearchOpen(open); // comes back through followStore()
        return;
    }
    applySearchOpen(open);
}

void RootFrame::applySearchOpen(bool open)
{
    if (open == m_searchOpen)
        return;
    m_searchOpen = open;
    if (open) {
        QWidget* palette = m_paletteFactory ? m_paletteFactory(*this) : nullptr;
        if (!palette) {
            auto* placeholder = new SearchPalettePlaceholder(this);
            connect(placeholder, &SearchPalettePlaceholder::closeRequested, this, [this] { setSearchOpen(false); });
            palette = placeholder;
        }
        m_searchPalette = palette;
        palette->show();
        palette->raise();
    } else if (m_searchPalette) {
        m_searchPalette->hide();
        m_searchPalette->deleteLater();
        m_searchPalette = nullptr;
    }
    Q_EMIT searchOpenChanged(open);
}

void RootFrame::setSearchPaletteFactory(std::function<QWidget*(RootFrame&)> factory)
{
    m_paletteFactory = std::move(factory);
}

bool RootFrame::openSearchFromFind()
{
    // In the single-column list screens Ctrl+F searches everything; elsewhere it is the editor's.
    if (isThreePane() || isShowingNotFound())
        return false;
    const shell::Section section = shell::sectionOf(m_location.path);
    if (section == shell::Section::Settings)
        return false;
    setSearchOpen(true);
    return true;
}

void RootFrame::setOthersSheetOpen(bool open)
{
    if (m_store && m_store->othersSheetOpen() != open) {
        m_store->setOthersSheetOpen(open);
        return;
    }
    applyOthersSheetOpen(open);
}

void RootFrame::applyOthersSheetOpen(bool open)
{
    if (open == m_othersSheetOpen)
        return;
    m_othersSheetOpen = open;
    if (open) {
        auto* sheet = new OthersSheet(this);
        m_othersSheet = sheet;
        connect(sheet, &SheetFrame::closed, this, [this] { setOthersSheetOpen(false); });
        connect(sheet, &OthersSheet::searchChosen, this, [this] { setSearchOpen(true); });
        connect(sheet, &OthersSheet::trashChosen, this,
                [this] { pushLocation(shell::withSection(shell::Section::Trash)); });
        connect(sheet, &OthersSheet::settingsChosen, this,
                [this] { pushLocation(shell::withSection(shell::Section::Settings)); });
        sheet->open();
    } else if (m_othersSheet && m_othersSheet->isVisible()) {
        m_othersSheet->closeSheet(); // not when it closed itself: that is how we got here
    }
    Q_EMIT othersSheetOpenChanged(open);
}

void RootFrame::setUnlocked(bool unlocked)
{
    m_notFound->setUnlocked(unlocked);
}

void RootFrame::setFeatureSwitches(shell::FeatureSwitches* switches)
{
    if (m_switches)
        disconnect(m_switches, nullptr, this, nullptr);
    m_switches = switches;
    if (switches)
        connect(switches, &shell::FeatureSwitches::changed, this, &RootFrame::applyFeatures);
    applyFeatures();
}

void RootFrame::applyFeatures()
{
    const bool journal = !m_switches || m_switches->journalEnabled();
    const bool notes = !m_switches || m_switches->notesEnabled();
    m_narrow->setSurfaces(journal, notes);
    // Screens are drawn with both surfaces until the switches are loaded; only then redirect.
    if (m_switches && m_switches->loaded() && shell::surfaceRedirect(m_location, journal, notes))
        setLocation(m_location);
}

void RootFrame::bindAppStore(shell::AppStore& store, store::LocalDb* localDb)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = &store;
    connect(&store, &shell::AppStore::uiFlagsChanged, this, &RootFrame::followStore);
    connect(&store, &shell::AppStore::dbChanged, this, &RootFrame::followStore);
    connect(&store, &shell::AppStore::authChanged, this, &RootFrame::followStore);
    connect(&store, &shell::AppStore::masterKeyChanged, this, &RootFrame::followStore);
    disconnect(m_retryConnection);
    if (localDb)
        m_retryConnection = connect(this, &RootFrame::retryDatabaseRequested, &store,
                                    [target = &store, localDb] { target->initDb(*localDb); });
    followStore();
}

const shell::AppStore* RootFrame::appStore() const
{
    return m_store;
}

void RootFrame::followStore()
{
    if (!m_store)
        return;
    const shell::AppStore& store = *m_store;
    if (store.dbError())
        setDatabaseState(DatabaseState::failed(*store.dbError()));
    else
        setDatabaseState(store.isDbReady() ? DatabaseState::ready() : DatabaseState::loading());
    setUnlocked(store.isAuthenticated() && store.hasMasterKey());
    applySearchOpen(store.searchOpen());
    applyOthersSheetOpen(store.othersSheetOpen());
}

} // namespace penlet::ui
