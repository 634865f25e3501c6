/*
 * Builds the left navigation column: a header, a search button, section buttons that scroll
 * together with a fading tag tree under "Notes", and a footer. Section presses, tag picks and
 * other buttons are passed out as signals, and the pane never changes its location by itself. The
 * owner feeds the current location back through setLocation. Whether Notes is open and which tags
 * are expanded live in a NavigationState, which starts as the pane's own and can be replaced by a
 * shared one. applyState re-derives the chevron angle, the tree contents and the tree's visibility
 * from that state and the tag index. The index, tag browser and sync indicator exist only after
 * bind.
 */
#include "ui/navigation/NavigationPane.h"

#include "core/editing/EntryPipeline.h"
#include "core/tags/TagIndex.h"
#include "ui/brand/PenletIcon.h"
#include "ui/brand/PenletWordmark.h"
#include "ui/navigation/SyncIndicator.h"
#include "ui/navigation/TagBrowser.h"
#include "ui/navigation/TagTree.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

// The small chevron at the end of "Notes": points right while the tag tree is closed and turns
// to point down (90 degrees) while it is open.
class SectionChevron : public QWidget
{
public:
    // The chevron is a child of the button and ignores mouse events, so clicks reach the button
    // under it. Watching the parent's resizes keeps the chevron pinned to the button's right end.
    explicit SectionChevron(QWidget* parent) : QWidget(parent), m_turn(new QVariantAnimation(this))
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        m_turn->setDuration(NavigationPane::CHEVRON_TURN_MS);
        m_turn->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toReal();
            update();
        });
    }
    void setOpen(bool open)
    {
        const qreal target = open ? 90 : 0;
        // An animation already heading to this angle is left running, so repeated applyState calls
        // do not restart the turn.
        if (m_turn->endValue().isValid() && m_turn->endValue().toReal() == target)
            return;
        m_turn->stop();
        // Starting from the current angle lets a reversal mid-turn continue from where the chevron
        // is.
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(target);
        m_turn->start();
    }
    qreal angle() const { return m_angle; }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            move(parentWidget()->width() - width() - 10, (parentWidget()->height() - height()) / 2);
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Rotating about the widget's centre and drawing the 14-unit glyph at (-7, -7) turns it in
        // place.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        painter.drawPixmap(QPointF(-7, -7),
                           featherPixmap(u"chevron-right"_s, m_color, 14, devicePixelRatioF()));
    }

private:
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
    QColor m_color;
};

namespace {

QString sectionName(shell::Section section)
{
    switch (section) {
    case shell::Section::Journal:
        return u"Journal"_s;
    case shell::Section::Notes:
        return u"Notes"_s;
    case shell::Section::Pinned:
        return u"Pinned"_s;
    // Any section other than the first three is named "Trash"; sectionGlyph below falls back the
    // same way.
    default:
        return u"Trash"_s;
    }
}

QString sectionGlyph(shell::Section section)
{
    switch (section) {
    case shell::Section::Journal:
        return u"book"_s;
    case shell::Section::Notes:
        return u"file-text"_s;
    case shell::Section::Pinned:
        return u"bookmark"_s;
    default:
        return u"trash-2"_s;
    }
}

// Full-width, left-aligned, auto-raised buttons with an 18-unit icon, used for "Search" and each
// section.
QToolButton* paneButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setIconSize(QSize(18, 18));
    return button;
}

} // namespace

// m_treeBox is created without a parent and is given one only when the Notes section is laid out.
NavigationPane::NavigationPane(QWidget* parent)
    : QWidget(parent), m_footer(new QVBoxLayout), m_search(paneButton(u"Search"_s, this)),
      m_collapse(new QToolButton(this)), m_settings(new QToolButton(this)), m_notesChevron(nullptr),
      m_treeBox(new QWidget), m_treeOpacity(new QGraphicsOpacityEffect(m_treeBox)),
      m_treeFade(new QVariantAnimation(this)), m_tree(new TagTree(m_treeBox))
{
    setAccessibleName(u"Navigation pane"_s);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(u"navigationPane"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 12);
    column->setSpacing(2);

    // Header: the mark at 24 beside the wordmark, and "Collapse sidebar" at the end.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 12);
    header->setSpacing(8);
    header->addWidget(new PenletIcon(24, PenletIcon::Variant::Full, this), 0, Qt::AlignVCenter);
    header->addWidget(new PenletWordmark(20, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_collapse->setAccessibleName(u"Collapse sidebar"_s);
    m_collapse->setToolTip(u"Collapse sidebar"_s);
    m_collapse->setAutoRaise(true);
    m_collapse->setCursor(Qt::PointingHandCursor);
    m_collapse->setIconSize(QSize(18, 18));
    header->addWidget(m_collapse, 0, Qt::AlignVCenter);
    column->addLayout(header);
    connect(m_collapse, &QToolButton::clicked, this, &NavigationPane::collapseRequested);

    // Replaces the "Search" name that paneButton set, so assistive tools announce "Search notes".
    m_search->setAccessibleName(u"Search notes"_s);
    m_search->setToolTip(u"Search (Ctrl/Cmd+K)"_s);
    column->addWidget(m_search);
    connect(m_search, &QToolButton::clicked, this, &NavigationPane::searchRequested);
    column->addSpacing(6);

    // The sections and the tag tree scroll together; the footer stays.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto* content = new QWidget(scroll);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(2);
    for (const shell::Section section :
         {shell::Section::Journal, shell::Section::Notes, shell::Section::Pinned, shell::Section::Trash}) {
        auto* button = paneButton(sectionName(section), content);
        sections->addWidget(button);
        m_sections.append({button, section});
        // The tree box goes directly after the Notes button in the same layout, so it sits under
        // that button and scrolls with the sections.
        if (section == shell::Section::Notes) {
            m_notesChevron = new SectionChevron(button);
            // Notes is handled by pressNotes, because a press can toggle the tree instead of
            // navigating.
            connect(button, &QToolButton::clicked, this, &NavigationPane::pressNotes);
            auto* treeColumn = new QVBoxLayout(m_treeBox);
            treeColumn->setContentsMargins(0, 0, 0, 4);
            treeColumn->addWidget(m_tree);
            // Reparenting into the scrolled content gives the box its owner, and it starts hidden
            // until applyState decides.
            m_treeBox->setParent(content);
            m_treeBox->setGraphicsEffect(m_treeOpacity);
            m_treeBox->hide();
            sections->addWidget(m_treeBox);
        } else {
            connect(button, &QToolButton::clicked, this,
                    [this, section] { Q_EMIT locationRequested(shell::withSection(section)); });
        }
    }
    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // The tag tree fades in and out (opacity over 180 ms, easing in and out).
    m_treeFade->setDuration(TREE_FADE_MS);
    m_treeFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_treeFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_treeOpacity->setOpacity(value.toReal()); });
    // The box is hidden only after a fade-out ends, and only if the tree has not been asked for
    // again meanwhile.
    connect(m_treeFade, &QVariantAnimation::finished, this, [this] {
        if (!m_treeWanted)
            m_treeBox->hide();
    });

    connect(m_tree, &TagTree::toggleRequested, this,
            [this](const QString& path) { m_state->toggleTagExpanded(path); });
    connect(m_tree, &TagTree::tagSelected, this,
            [this](const QString& path) { Q_EMIT locationRequested(shell::withSelectedTag(path)); });
    // This connects to the pane's own state; setNavigationState moves the connection when a shared
    // state arrives.
    connect(m_state, &shell::NavigationState::changed, this, &NavigationPane::applyState);

    // Footer: the sync indicator (once bound) and "Open settings".
    m_footer->setContentsMargins(0, 8, 0, 0);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->addLayout(m_footer, 1);
    m_settings->setAccessibleName(u"Open settings"_s);
    m_settings->setToolTip(u"Settings"_s);
    m_settings->setAutoRaise(true);
    m_settings->setCursor(Qt::PointingHandCursor);
    m_settings->setIconSize(QSize(18, 18));
    footerRow->addWidget(m_settings, 0, Qt::AlignVCenter);
    column->addLayout(footerRow);
    connect(m_settings, &QToolButton::clicked, this, &NavigationPane::settingsRequested);

    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &NavigationPane::restyle);
    // restyle runs before applyState, so the chevron has its colour before any turn is drawn.
    restyle();
    applyState();
}

void NavigationPane::bind(const editing::EntryPipelineContext& context)
{
    // bind works only once; later calls return early and keep the first index, browser and
    // indicator.
    if (m_index)
        return;
    m_index = new tags::TagIndex(context.localDb, context.app, this);
    m_browser = new TagBrowser(this, context, *m_index);
    m_browser->setLocation(m_location);
    // Tag changes in the index rebuild the tree nodes and may show or hide the tree through
    // applyState.
    connect(m_index, &tags::TagIndex::changed, this, &NavigationPane::applyState);
    connect(m_tree, &TagTree::contextMenuRequested, m_browser, &TagBrowser::openMenu);
    connect(m_browser, &TagBrowser::locationRequested, this, &NavigationPane::locationRequested);
    m_syncIndicator = new SyncIndicator(context.app, this);
    m_footer->addWidget(m_syncIndicator, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_syncIndicator, &SyncIndicator::syncRequested, this, &NavigationPane::syncRequested);
    connect(m_syncIndicator, &SyncIndicator::conflictRequested, this, &NavigationPane::conflictRequested);
    applyState();
}

void NavigationPane::setNavigationState(shell::NavigationState* state)
{
    if (!state || state == m_state)
        return;
    // Only the old state's connections to this pane are dropped, so no stale state can drive the
    // pane.
    disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    connect(m_state, &shell::NavigationState::changed, this, &NavigationPane::applyState);
    applyState();
}

void NavigationPane::setLocation(const shell::Location& location)
{
    m_location = location;
    if (m_browser)
        m_browser->setLocation(location);
    // Outside the Notes section no tag is marked in the tree, even when the location carries one.
    const bool notes = shell::sectionOf(location.path) == shell::Section::Notes;
    m_tree->setSelectedTag(notes ? shell::selectedTag(location) : QString());
    restyle();
}

void NavigationPane::setSurfaces(bool journalEnabled, bool notesEnabled)
{
    // Only Journal and Notes can be hidden; Pinned and Trash stay visible. applyState then hides
    // the tree when Notes disappears.
    for (auto& [button, section] : m_sections) {
        if (section == shell::Section::Journal)
            button->setVisible(journalEnabled);
        else if (section == shell::Section::Notes)
            button->setVisible(notesEnabled);
    }
    applyState();
}

void NavigationPane::pressNotes()
{
    // A second press on Notes with no tag selected opens or closes the tree. From anywhere else,
    // or from a tagged Notes view, the press goes to plain Notes and opens the tree.
    const bool notesWithoutTag = shell::sectionOf(m_location.path) == shell::Section::Notes &&
                                 shell::selectedTag(m_location).isEmpty();
    if (notesWithoutTag) {
        m_state->toggleNotesExpanded();
        return;
    }
    Q_EMIT locationRequested(shell::withSection(shell::Section::Notes));
    if (!m_state->notesExpanded())
        m_state->setNotesExpanded(true);
}

void NavigationPane::applyState()
{
    // The chevron follows the expanded flag even when the tree is hidden for lack of tags or of an
    // index.
    m_notesChevron->setOpen(m_state->notesExpanded());
    m_tree->setExpanded(m_state->expandedTags());
    if (m_index)
        m_tree->setNodes(m_index->tree());
    bool notesShown = true;
    // If no Notes entry exists, notesShown stays true, so only a hidden Notes button suppresses
    // the tree.
    for (auto& [button, section] : m_sections)
        if (section == shell::Section::Notes)
            notesShown = !button->isHidden();
    // Before bind there is no index, so the tree stays hidden whatever the state says.
    showTree(notesShown && m_state->notesExpanded() && m_index && !m_index->tree().isEmpty());
}

bool NavigationPane::isTagTreeShown() const
{
    // Returns false during a fade-out, because m_treeWanted is already false while the box is
    // still visible.
    return m_treeWanted && !m_treeBox->isHidden();
}

void NavigationPane::showTree(bool shown)
{
    // Comparing with the wanted state, not the visible one, lets a repeated request leave a
    // running fade alone.
    if (shown == m_treeWanted)
        return;
    m_treeWanted = shown;
    m_treeFade->stop();
    m_treeFade->setStartValue(m_treeOpacity->opacity());
    m_treeFade->setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        // A hidden box is faded in from zero opacity rather than from whatever opacity it last
        // had. A visible box reverses smoothly from its current opacity.
        if (m_treeBox->isHidden())
            m_treeOpacity->setOpacity(0.0);
        m_treeFade->setStartValue(m_treeOpacity->opacity());
        m_treeBox->show();
    }
    m_treeFade->start();
}

void NavigationPane::restyle()
{
    const UiColors c = ThemeService::currentColors();
    setStyleSheet(u"#navigationPane { background: %1; }"_s.arg(c.surface.name()));
    // The active section is taken from the last location given, and is Journal until setLocation
    // is called.
    const shell::Section current = shell::sectionOf(m_location.path);
    const auto style = [&](QToolButton* button, bool active) {
        button->setFont(ThemeService::currentUiFont(14, active ? 600 : 500));
        button->setStyleSheet(
            u"QToolButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 7px 8px; "
            "text-align: left; } QToolButton:hover { background: %3; }"_s.arg(
                (active ? c.accent : c.text).name(), active ? c.accentLight.name() : u"transparent"_s,
                active ? c.accentLight.name() : c.bg.name()));
    };
    for (auto& [button, section] : m_sections) {
        const bool active = section == current;
        button->setIcon(featherIcon(sectionGlyph(section), active ? c.accent : c.textSecondary, 18));
        style(button, active);
    }
    m_search->setIcon(featherIcon(u"search"_s, c.textSecondary, 18));
    style(m_search, false);
    m_collapse->setIcon(featherIcon(u"chevron-left"_s, c.textMuted, 18));
    m_settings->setIcon(featherIcon(u"settings"_s, c.textSecondary, 18));
    for (QToolButton* button : {m_collapse, m_settings})
        button->setStyleSheet(u"QToolButton { border: none; border-radius: 8px; padding: 6px; } "
                              "QToolButton:hover { background: %1; }"_s.arg(c.bg.name()));
    // The chevron is tinted with the accent only while the Notes section is current.
    m_notesChevron->setColor(current == shell::Section::Notes ? c.accent : c.textMuted);
}

} // namespace penlet::ui
