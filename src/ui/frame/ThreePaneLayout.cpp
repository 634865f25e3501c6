#include "ui/frame/ThreePaneLayout.h"

#include "core/lists/EntryActions.h"
#include "core/shell/PaneLayoutStore.h"
#include "ui/brand/PenletIcon.h"
#include "ui/entry/MainPanel.h"
#include "ui/frame/DatabaseErrorView.h"
#include "ui/frame/DatabaseSkeleton.h"
#include "ui/frame/DatabaseStateStack.h"
#include "ui/frame/PaneCycler.h"
#include "ui/frame/PaneDivider.h"
#include "ui/frame/PlaceholderPane.h"
#include "ui/frame/SectionTitle.h"
#include "ui/lists/EntryListPane.h"
#include "ui/navigation/SyncIndicator.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace penlet::ui {
namespace {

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

} // namespace penlet::ui
