/*
 * Builds the "Choose an icon" modal and runs its choice back to the caller. The constructor styles
 * the panel and fills a scrolling grid with a "Default" cell followed by one cell per entry of
 * NOTE_ICONS, highlighting the current one. Each cell's click calls choose with that cell's value.
 * open shows the picker, fades the panel in and grows it from 92% to full size. choose copies the
 * handler before closePicker clears it, so once a choice is made neither a second choice nor a
 * dismissal reaches the handler again.
 */
#include "ui/entry/IconPicker.h"

#include "core/entries/NoteIcons.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

constexpr int PANEL_WIDTH = 320;
constexpr int PANEL_MAX_HEIGHT = 440;
constexpr int CELL_WIDTH = 68;

// The current cell gets an accent icon on an accent-light background; the other cells get the
// secondary text colour and no background.
QToolButton* iconCell(const QString& glyph, const QString& caption, bool current, QWidget* parent)
{
    const UiColors c = ThemeService::currentColors();
    auto* cell = new QToolButton(parent);
    cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    cell->setIcon(featherIcon(glyph, current ? c.accent : c.textSecondary, 18));
    cell->setIconSize(QSize(18, 18));
    cell->setText(caption);
    cell->setAccessibleName(caption);
    cell->setFixedSize(CELL_WIDTH, 56);
    cell->setCursor(Qt::PointingHandCursor);
    cell->setAutoRaise(true);
    // Without a ThemeService the button's own font is used; either way the pixel size is forced to
    // 10 on the next line.
    QFont f = ThemeService::current() ? ThemeService::current()->uiFont(10) : cell->font();
    f.setPixelSize(10);
    cell->setFont(f);
    cell->setStyleSheet(
        current ? u"QToolButton { background: %1; color: %2; border-radius: 8px; }"_s.arg(
                      c.accentLight.name(), c.accent.name())
                : u"QToolButton { color: %1; border-radius: 8px; }"_s.arg(c.textSecondary.name()));
    return cell;
}

} // namespace

IconPicker* IconPicker::open(QWidget* window, const std::optional<QString>& current, Handler onChoose)
{
    auto* picker = new IconPicker(window, current, std::move(onChoose));
    picker->show();
    picker->raise();
    picker->setFocus();
    // Fades in over 160 ms while the panel settles from 0.92 to full size.
    auto* effect = new QGraphicsOpacityEffect(picker->panel());
    picker->panel()->setGraphicsEffect(effect);
    // Both animations are parented to the picker, so closing it mid-animation deletes them;
    // DeleteWhenStopped frees them once they finish.
    auto* fade = new QPropertyAnimation(effect, "opacity", picker);
    fade->setDuration(160);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The end rect is the geometry placePanel already set in the constructor. The start rect
    // shares its centre at 92% size, so a 320 x 440 panel starts at 294 x 405. OutBack overshoots
    // slightly past the end before settling.
    const QRect end = picker->panel()->geometry();
    const QSize small(qRound(end.width() * 0.92), qRound(end.height() * 0.92));
    auto* grow = new QPropertyAnimation(picker->panel(), "geometry", picker);
    grow->setDuration(220);
    grow->setEasingCurve(QEasingCurve::OutBack);
    grow->setStartValue(QRect(end.center() - QPoint(small.width() / 2, small.height() / 2), small));
    grow->setEndValue(end);
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    return picker;
}

IconPicker::IconPicker(QWidget* window, const std::optional<QString>& current, Handler onChoose)
    : ModalCard(window, u"Close icon picker"_s), m_onChoose(std::move(onChoose))
{
    QWidget* card = panel();

    const UiColors c = ThemeService::currentColors();
    card->setObjectName(u"iconPickerPanel"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        u"#iconPickerPanel { background: %1; border: 1px solid %2; border-radius: 14px; }"_s.arg(
            c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    auto* title = new QLabel(u"Choose an icon"_s, card);
    if (ThemeService* theme = ThemeService::current())
        title->setFont(theme->uiFont(16, 600));
    title->setStyleSheet(u"color: %1;"_s.arg(c.text.name()));
    column->addWidget(title);

    auto* scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* grid = new QWidget(scroll);
    grid->setStyleSheet(u"background: transparent;"_s);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(4);
    // Cells per row: (320 - 32) / (68 + 4) = 288 / 72 = 4; the 32 matches the panel's 16 px side
    // margins.
    const int perRow = (PANEL_WIDTH - 32) / (CELL_WIDTH + 4);
    int index = 0;
    // The index is captured by reference and fills the grid row by row, so index 5 lands at row 1,
    // column 1. The click lambda copies the value, so each cell keeps its own choice.
    auto add = [&](QToolButton* cell, std::optional<QString> value) {
        cells->addWidget(cell, index / perRow, index % perRow);
        ++index;
        connect(cell, &QToolButton::clicked, this, [this, value] { choose(value); });
    };
    add(iconCell(u"circle"_s, u"Default"_s, !current.has_value(), grid), std::nullopt);
    for (const entries::NoteIcon& icon : entries::NOTE_ICONS) {
        const QString name = icon.name.toString();
        // Comparing the optional with a name is false when current is empty, so only "Default" is
        // highlighted then.
        add(iconCell(name, icon.label.toString(), current == name, grid), name);
    }
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    placePanel();
}

void IconPicker::placePanel()
{
    // The panel is capped at 440 px and keeps 24 px above and below. For example, a 400 px tall
    // picker gets a 352 px panel at y = 24.
    const int height = std::min(PANEL_MAX_HEIGHT, this->height() - 48);
    panel()->setGeometry((width() - PANEL_WIDTH) / 2, (this->height() - height) / 2, PANEL_WIDTH, height);
}

void IconPicker::choose(const std::optional<QString>& icon)
{
    // The handler is copied first because closePicker clears m_onChoose; the copy is then called
    // after the picker has closed.
    Handler handler = m_onChoose;
    closePicker();
    if (handler)
        handler(icon);
}

void IconPicker::closePicker()
{
    // Clearing the handler means a later dismiss or choose finds nothing to call.
    m_onChoose = nullptr;
    close();
}

} // namespace penlet::ui
