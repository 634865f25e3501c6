/*
 * Builds the not-found page as one column of parts inside a scroll area, styles it from the theme
 * and fades the parts in whenever it is shown. The constructor creates each part and records them
 * in m_parts in display order; playEntrance pairs m_parts[i] with kDelaysMs[i], so both must keep
 * the same length and order. setUnlocked sets the primary button's caption and whether the "TRY
 * INSTEAD" rows show, and homeLocation, read at click time, picks where that button leads. Clicks
 * on the primary button and on each row become navigateRequested with a parsed location; "Go back"
 * becomes backRequested.
 */
#include "ui/frame/NotFoundScreen.h"

#include "ui/brand/PenletIcon.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

// The widest the centred column may grow; on wider windows the stretches on both sides share the
// rest.
constexpr int kColumnWidth = 520;
// When each part starts to fade in, in order: mark, badge, title, text, path, buttons, list.
constexpr int kDelaysMs[] = {0, 80, 140, 200, 260, 320, 400};
// Each fade runs this long after its part's delay, so the last part, the list, is fully shown at
// 400 + 260 = 660 ms.
constexpr int kFadeMs = 260;

// Without a theme service this falls back to the default font at the given pixel size; the weight
// is then ignored.
QFont uiFont(int size, int weight = 400)
{
    if (ThemeService* theme = ThemeService::current())
        return theme->uiFont(size, weight);
    QFont font;
    font.setPixelSize(size);
    return font;
}

// The pixel size and the 1 px letter spacing are applied whether or not a theme supplied the
// monospace font.
QFont monoFont(int size)
{
    QFont font = ThemeService::current() ? ThemeService::current()->monoUiFont(size) : QFont();
    font.setPixelSize(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

// One "TRY INSTEAD" place: its name over a short description, a chevron at the right.
class TryRow : public QPushButton
{
public:
    // The button has no text of its own, so the accessible name and description carry what
    // paintEvent draws.
    TryRow(const QString& title, const QString& description, QWidget* parent)
        : QPushButton(parent)
        , m_title(title)
        , m_description(description)
    {
        setAccessibleName(title);
        setAccessibleDescription(description);
        setCursor(Qt::PointingHandCursor);
        // Sixty pixels holds the title band (y 10 to 30) and the description band (y 31 to 49)
        // with margins.
        setFixedHeight(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.border, 1));
        // A pressed row sinks to the page background; the half-pixel inset keeps the 1 px border
        // on whole pixels.
        painter.setBrush(isDown() ? c.bg : c.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.setPen(c.text);
        painter.setFont(uiFont(15, 600));
        // Both texts stop 40 px from the right edge, leaving room for the 18 px chevron that
        // starts 34 px from the right.
        painter.drawText(QRectF(16, 10, width() - 56, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        painter.setPen(c.textSecondary);
        painter.setFont(uiFont(13));
        painter.drawText(QRectF(16, 31, width() - 56, 18), Qt::AlignLeft | Qt::AlignVCenter, m_description);
        // Centred vertically: on the 60 px row the chevron's top is at (60 - 18) / 2 = 21.
        painter.drawPixmap(
            QPointF(width() - 34, (height() - 18) / 2.0),
            featherPixmap(QStringLiteral("chevron-right"), c.textMuted, 18, devicePixelRatioF()));
    }

private:
    QString m_title;
    QString m_description;
};

} // namespace

// The attempted path on one line, shortened in the middle so both ends stay readable.
class ElidedPathLabel : public QWidget
{
public:
    explicit ElidedPathLabel(QWidget* parent)
        : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("Attempted path"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(20);
    }
    // The painted text may be elided, so the full path also goes to the accessible description.
    void setPath(const QString& path)
    {
        m_path = path;
        setAccessibleDescription(path);
        update();
    }
    const QString& path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(ThemeService::currentColors().text);
        painter.setFont(monoFont(13));
        // Elision uses the widget's current width, so widening the window shows more of the middle
        // again.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(m_path, Qt::ElideMiddle, width()));
    }

private:
    QString m_path;
};

// m_column is created without a parent; the holder's setLayout below takes it.
NotFoundScreen::NotFoundScreen(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout)
    , m_badge(new QLabel(QStringLiteral("404 · LOST PAGE"), this))
    , m_title(new QLabel(QStringLiteral("We couldn't find that page."), this))
    , m_text(
          new QLabel(QStringLiteral("The link may be broken, the page may have moved, or it may never have "
                                    "existed. Your data is safe and untouched."),
                     this))
    , m_pathBox(new QWidget(this))
    , m_pathCaption(new QLabel(QStringLiteral("ATTEMPTED PATH"), m_pathBox))
    , m_path(new ElidedPathLabel(m_pathBox))
    , m_primary(new QPushButton(this))
    , m_back(new QPushButton(QStringLiteral("Go back"), this))
    , m_tryInstead(new QWidget(this))
    , m_tryCaption(new QLabel(QStringLiteral("TRY INSTEAD"), m_tryInstead))
{
    setAccessibleName(QStringLiteral("Page not found"));
    auto* mark = new PenletIcon(64, PenletIcon::Variant::Full, this);
    m_title->setWordWrap(true);
    m_text->setWordWrap(true);
    // restyle targets this name with an id selector, so the box's frame does not spread to the
    // labels inside it.
    m_pathBox->setObjectName(QStringLiteral("pathBox"));
    auto* pathColumn = new QVBoxLayout(m_pathBox);
    pathColumn->setContentsMargins(14, 10, 14, 10);
    pathColumn->setSpacing(4);
    pathColumn->addWidget(m_pathCaption);
    pathColumn->addWidget(m_path);

    m_primary->setCursor(Qt::PointingHandCursor);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(m_back->text());
    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addWidget(m_primary);
    buttonRow->addWidget(m_back);
    buttonRow->addStretch(1);
    // homeLocation is evaluated at click time, so a later setUnlocked changes where this button
    // leads.
    connect(m_primary, &QPushButton::clicked, this, [this] { Q_EMIT navigateRequested(homeLocation()); });
    connect(m_back, &QPushButton::clicked, this, &NotFoundScreen::backRequested);

    auto* tryColumn = new QVBoxLayout(m_tryInstead);
    tryColumn->setContentsMargins(0, 8, 0, 0);
    tryColumn->setSpacing(8);
    tryColumn->addWidget(m_tryCaption);
    // Each row keeps its path string and parses it into a location only when clicked.
    tryColumn->addWidget(tryInsteadRow(QStringLiteral("Journal"), QStringLiteral("Your daily entries."),
                                       QStringLiteral("/journal")));
    tryColumn->addWidget(tryInsteadRow(QStringLiteral("Notes"), QStringLiteral("Free-form notes workspace."),
                                       QStringLiteral("/notes")));
    tryColumn->addWidget(tryInsteadRow(QStringLiteral("Settings"),
                                       QStringLiteral("Account, sync, and security."),
                                       QStringLiteral("/settings")));

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_column->addWidget(mark, 0, Qt::AlignLeft);
    m_column->addWidget(m_badge, 0, Qt::AlignLeft);
    m_column->addWidget(m_title);
    m_column->addWidget(m_text);
    m_column->addWidget(m_pathBox);
    m_column->addWidget(buttons);
    m_column->addWidget(m_tryInstead);
    // Must stay in the same order as kDelaysMs: the part at index i starts fading after
    // kDelaysMs[i].
    m_parts = {mark, m_badge, m_title, m_text, m_pathBox, buttons, m_tryInstead};

    // The page scrolls when the window is short; the column is centred and at most 520 wide.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and content are transparent so the background from paintEvent shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* holder = new QWidget(content);
    holder->setLayout(m_column);
    holder->setMaximumWidth(kColumnWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // With a factor of 100 against 1 on each side the column takes nearly all the width until it
    // reaches 520; beyond that both stretches split the rest evenly, which centres it.
    row->addWidget(holder, 100);
    row->addStretch(1);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(24, 32, 24, 32);
    // Stretches of 1 above and 2 below place the column a third of the way down: with 300 px
    // spare, 100 go above and 200 below.
    page->addStretch(1);
    page->addLayout(row);
    page->addStretch(2);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Only a theme service present at construction triggers restyle on later theme changes.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &NotFoundScreen::restyle);
    // Sets the caption and the row visibility before the first restyle, although m_unlocked
    // already starts true.
    setUnlocked(true);
    restyle();
}

// The row becomes a child of m_tryInstead, so hiding that list hides every row with it.
QWidget* NotFoundScreen::tryInsteadRow(const QString& title, const QString& description, const QString& path)
{
    auto* row = new TryRow(title, description, m_tryInstead);
    connect(row, &QPushButton::clicked, this,
            [this, path] { Q_EMIT navigateRequested(shell::Location::parse(path)); });
    m_tryRows.append(row);
    return row;
}

void NotFoundScreen::setAttemptedPath(const QString& path)
{
    m_path->setPath(path);
}

void NotFoundScreen::setUnlocked(bool unlocked)
{
    m_unlocked = unlocked;
    const QString caption = unlocked ? QStringLiteral("Open Penlet") : QStringLiteral("Back to home");
    // The leading space separates the home icon from the caption; the accessible name gets the
    // caption without it.
    m_primary->setText(u' ' + caption); // air between the glyph and the caption
    m_primary->setAccessibleName(caption);
    m_tryInstead->setVisible(unlocked);
}

shell::Location NotFoundScreen::homeLocation() const
{
    // Unlocked leads to the journal route, locked to the welcome route.
    return shell::Location::parse(m_unlocked ? shell::routes::journal : shell::routes::welcome);
}

// Fonts, stylesheets and the home icon are all rebuilt from the current colours, so every
// theme-dependent look is set here and nowhere else.
void NotFoundScreen::restyle()
{
    const UiColors c = ThemeService::currentColors();
    m_badge->setFont(monoFont(11));
    m_badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 11px; padding: 4px 10px;")
            .arg(c.accent.name(), c.accentLight.name()));
    QFont title = uiFont(28, 600);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    m_title->setFont(title);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_text->setFont(uiFont(15));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    m_pathBox->setStyleSheet(
        QStringLiteral("QWidget#pathBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(c.surface.name(), c.border.name()));
    // Both captions share one style; the transparent background lets them sit on whatever lies
    // behind.
    for (QLabel* caption : {m_pathCaption, m_tryCaption}) {
        caption->setFont(monoFont(10));
        caption->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; border: none;").arg(c.textMuted.name()));
    }
    m_primary->setFont(uiFont(14, 600));
    m_primary->setIcon(featherIcon(QStringLiteral("home"), Qt::white, 16));
    m_primary->setIconSize(QSize(16, 16));
    // The primary button keeps white text and icon on the accent in every theme; pressed, the
    // accent is darkened by a factor of 115.
    m_primary->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #ffffff; border: none; border-radius: 12px;"
                       " padding: 10px 18px; } QPushButton:pressed { background: %2; }")
            .arg(c.accent.name(), c.accent.darker(115).name()));
    m_back->setFont(uiFont(14, 500));
    m_back->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 10px 18px; } QPushButton:pressed { background: %4; }")
            .arg(c.surface.name(), c.text.name(), c.border.name(), c.bg.name()));
    // Repaints the background that paintEvent fills.
    update();
}

void NotFoundScreen::paintEvent(QPaintEvent*)
{
    // The only opaque layer: the scroll area, viewport and content above are transparent.
    QPainter(this).fillRect(rect(), ThemeService::currentColors().bg);
}

void NotFoundScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The entrance replays on every show, so hiding and showing the screen again restarts the
    // fades.
    if (m_animated)
        playEntrance();
}

void NotFoundScreen::playEntrance()
{
    for (int i = 0; i < m_parts.size(); ++i) {
        QWidget* part = m_parts.at(i);
        // Each part turns invisible immediately, before its pause, so later parts do not flash
        // before their turn.
        auto* effect = new QGraphicsOpacityEffect(part);
        effect->setOpacity(0.0);
        part->setGraphicsEffect(effect);
        // Parented to the part, so the animation goes away with the part if it is destroyed
        // mid-fade.
        auto* sequence = new QSequentialAnimationGroup(part);
        sequence->addPause(kDelaysMs[i]);
        auto* fade = new QPropertyAnimation(effect, "opacity", sequence);
        fade->setDuration(kFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        sequence->addAnimation(fade);
        // An opacity effect renders through a pixmap on every repaint; drop it once visible.
        connect(sequence, &QAbstractAnimation::finished, part, [part] { part->setGraphicsEffect(nullptr); });
        // The group deletes itself once it finishes, after the finished handler has removed the
        // effect.
        sequence->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace penlet::ui
