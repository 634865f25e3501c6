/*
 * Lays out the narrow window as one stack of pages above a fixed 64-px tab bar. The stack holds a
 * placeholder column, the one-column skeleton and the error view from the start. Settings and the
 * entry pages are added only when needed, and setDatabaseState picks which page counts as content.
 * Tabs emit sectionRequested, except Others, which emits othersRequested, and restyle colours the
 * current section's tab with the accent.
 */
#include "ui/frame/NarrowLayout.h"

#include "ui/entry/MainPanel.h"
#include "ui/entry/NarrowEntryBar.h"
#include "ui/frame/DatabaseErrorView.h"
#include "ui/frame/DatabaseSkeleton.h"
#include "ui/frame/DatabaseStateStack.h"
#include "ui/frame/PlaceholderPane.h"
#include "ui/frame/SectionTitle.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace penlet::ui {
namespace {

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
        // A one-pixel hairline across the top edge separates the bar from the content above.
        painter.fillRect(QRect(0, 0, width(), 1), c.border);
    }
};

} // namespace

// m_states is created without a parent and is owned once it is added to the column layout.
NarrowLayout::NarrowLayout(QWidget* parent)
    : QWidget(parent), m_states(new QStackedLayout),
      m_column(new PlaceholderPane(QStringLiteral("Section"), QString(), PlaceholderPane::Surface::Bg, this)),
      m_skeleton(new DatabaseSkeleton(DatabaseSkeleton::Shape::OneColumn, this)),
      m_error(new DatabaseErrorView(this)), m_tabBar(new TabBar(this))
{
    m_states->addWidget(m_column);
    m_states->addWidget(m_skeleton);
    m_states->addWidget(m_error);
    // Retry from the error view is passed straight on to the owner.
    connect(m_error, &DatabaseErrorView::retryRequested, this, &NarrowLayout::retryRequested);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch 1 gives the stack all height left over by the fixed-height tab bar.
    column->addLayout(m_states, 1);
    column->addWidget(m_tabBar);
    m_tabBar->setFixedHeight(64);
    m_tabBar->setAccessibleName(QStringLiteral("Tabs"));
    auto* tabs = new QHBoxLayout(m_tabBar);
    // The top margin of 1 keeps the buttons off the painted hairline.
    tabs->setContentsMargins(8, 1, 8, 0);
    tabs->setSpacing(0);
    const struct
    {
        const char* label;
        const char* glyph;
        // No section marks Others, which does not change the route.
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
        // Expanding size policies split the bar's width evenly between the visible buttons.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        tabs->addWidget(button);
        // Keeps each button with its glyph name for restyle. setSurfaces depends on Journal and
        // Notes being entries 0 and 1.
        m_tabs.append({button, QString::fromLatin1(item.glyph)});
        if (item.section) {
            connect(button, &QToolButton::clicked, this,
                    [this, section = *item.section] { Q_EMIT sectionRequested(section); });
        } else {
            // Others opens a sheet instead of changing the route.
            connect(button, &QToolButton::clicked, this, &NarrowLayout::othersRequested);
        }
    }
    // Without a ThemeService instance, tabs keep the colours from this first restyle.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &NarrowLayout::restyle);
    restyle();
}

void NarrowLayout::setSection(shell::Section section)
{
    // The section is stored before restyle so the right tab is highlighted.
    m_section = section;
    m_column->setCaption(sectionTitle(section));
    restyle();
    // A settings page exists only for the Settings section, and only when a factory is set.
    const bool settings = section == shell::Section::Settings && m_settingsFactory;
    if (settings && !m_settings) {
        m_settings = m_settingsFactory(this, {});
        m_states->addWidget(m_settings);
    } else if (!settings && m_settings) {
        // Hidden before deleteLater so it leaves the screen at once; the pointer is cleared
        // immediately.
        m_settings->hide();
        m_settings->deleteLater();
        m_settings = nullptr;
    }
    // Re-applies the stored state so the content page reflects settings being added or removed.
    setDatabaseState(m_databaseState);
}

void NarrowLayout::setSurfaces(bool journalEnabled, bool notesEnabled)
{
    m_tabs[0].first->setVisible(journalEnabled);
    m_tabs[1].first->setVisible(notesEnabled);
}

void NarrowLayout::setDatabaseState(const DatabaseState& state)
{
    m_databaseState = state;
    // Content preference is settings, then the entry pages, then the placeholder column.
    QWidget* content = m_settings  ? m_settings.data()
                       : m_entries ? m_entries
                                   : static_cast<QWidget*>(m_column);
    showDatabaseState(*m_states, state, content, m_skeleton, m_error);
}

void NarrowLayout::showEntries(QWidget* list, MainPanel* panel, bool entryOpen)
{
    // The first call builds the two-page container once; later calls only reparent and switch
    // pages.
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
        // The bar is built around the panel, and its back signal is forwarded.
        auto* bar = new NarrowEntryBar(*panel, m_entryPage);
        connect(bar, &NarrowEntryBar::backRequested, this, &NarrowLayout::backRequested);
        entryColumn->addWidget(bar);
        m_entryPages->addWidget(m_listPage);
        m_entryPages->addWidget(m_entryPage);
        m_states->addWidget(m_entries);
        // Re-applies the state so the entry pages replace the placeholder as content.
        setDatabaseState(m_databaseState);
    }
    // Reparents only when needed, so repeated calls do not add the same widget to the layout
    // again.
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
    // Clears any width limits on the list so it fills the narrow column.
    list->setMaximumWidth(QWIDGETSIZE_MAX);
    list->setMinimumWidth(0);
    m_entryPages->setCurrentWidget(entryOpen ? m_entryPage : m_listPage);
}

void NarrowLayout::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // Settings and any other section give −1, so no tab is highlighted; Others is never
    // highlighted.
    const int activeIndex = m_section == shell::Section::Journal  ? 0
                            : m_section == shell::Section::Notes  ? 1
                            : m_section == shell::Section::Pinned ? 2
                                                                  : -1;
    for (int i = 0; i < m_tabs.size(); ++i) {
        QToolButton* button = m_tabs[i].first;
        const QColor color = i == activeIndex ? c.accent : c.textMuted;
        button->setIcon(featherIcon(m_tabs[i].second, color, 22));
        if (ThemeService* theme = ThemeService::current())
            button->setFont(theme->uiFont(12, 500));
        // The text colour matches the icon colour, and the button stays borderless and transparent
        // on the bar.
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }")
                .arg(color.name()));
    }
    m_tabBar->update();
}

} // namespace penlet::ui
