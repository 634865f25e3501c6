/*
 * Builds a bottom sheet over a dimming backdrop. The constructor lays a title and scroll area into
 * a painted body, and open covers the window, takes focus and places the body at the bottom,
 * optionally fading and rising. placeSheet sizes the body to its content within maxContentHeight
 * and the window, and runs again on each window resize. While not dismissible, backdrop presses,
 * Escape and the window's close are refused.
 */
#include "ui/common/SheetFrame.h"

#include "ui/common/FocusRing.h"
#include "ui/theme/ThemeService.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

constexpr int kMaxWidth = 560;

// The sheet body: `bg` with rounded top corners and the grab handle.
class SheetBody : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        // The outline reaches past the bottom edge and turns 28-pixel-radius arcs only at the top
        // corners, so the bottom stays square.
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + 28);
        path.arcTo(QRectF(r.left(), r.top(), 56, 56), 180, -90);
        path.lineTo(r.right() - 28, r.top());
        path.arcTo(QRectF(r.right() - 56, r.top(), 56, 56), 90, -90);
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, c.bg);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.border);
        // The grab handle is a 36 by 4 pill centred 8 pixels from the top, which the layout's top
        // margin of 8 + 4 + 16 clears.
        painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 8, 36, 4), 2, 2);
    }
};

} // namespace

SheetFrame::SheetFrame(QWidget* window, const QString& title, const QString& backdropName, int maxContentHeight)
    : QWidget(window)
    , m_sheet(new SheetBody(this))
    , m_title(new QLabel(title, m_sheet))
    , m_scroll(new QScrollArea(m_sheet))
    , m_content(nullptr)
    , m_maxContentHeight(maxContentHeight)
{
    setAccessibleName(backdropName);
    setFocusPolicy(Qt::StrongFocus);
    m_sheet->setAccessibleName(title);
    auto* column = new QVBoxLayout(m_sheet);
    // The top margin is the handle's offset, its height and a 16-pixel gap. placeSheet repeats
    // these numbers to compute the chrome height.
    column->setContentsMargins(24, 8 + 4 + 16, 24, 32);
    column->setSpacing(16);
    column->addWidget(m_title);
    column->addWidget(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab stops at the rows; it scrolls to the focused one
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("sheetContent"));
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    m_scroll->setWidget(inner);
    restyle();
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &SheetFrame::restyle);
    // Watching the window lets eventFilter follow its resizes and refuse its close. The sheet then
    // stays hidden until open.
    window->installEventFilter(this);
    hide();
}

void SheetFrame::restyle()
{
    const UiColors c = ThemeService::currentColors();
    if (ThemeService* theme = ThemeService::current()) {
        QFont font = theme->uiFont(22, 500);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        m_title->setFont(font);
    }
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    // The scroll bar is the application's overlay bar; only the backgrounds are set here.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#sheetContent { background: %1; }").arg(c.bg.name()));
    update();
}

void SheetFrame::open()
{
    // Geometry is set before placeSheet so the body's size is worked out from the window's current
    // size.
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus();
    placeSheet();
    if (!m_animated)
        return;
    auto* effect = new QGraphicsOpacityEffect(m_sheet);
    m_sheet->setGraphicsEffect(effect);
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(160);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    auto* rise = new QPropertyAnimation(m_sheet, "pos", group);
    rise->setDuration(260);
    // The body starts 24 pixels below its place and rises with OutBack, overshooting a little
    // before settling; the fade takes 160 of the 260 ms.
    rise->setStartValue(m_sheet->pos() + QPoint(0, 24));
    rise->setEndValue(m_sheet->pos());
    rise->setEasingCurve(QEasingCurve::OutBack);
    // Drop the effect afterwards: an opacity effect makes every later repaint go through a pixmap.
    connect(group, &QAbstractAnimation::finished, m_sheet, [this] { m_sheet->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SheetFrame::closeSheet()
{
    hide();
    Q_EMIT closed();
    // Deletion is deferred, so receivers of closed still have a live sheet when they run.
    deleteLater();
}

void SheetFrame::refit()
{
    if (isVisible())
        placeSheet();
}

void SheetFrame::placeSheet(int lift)
{
    const int width = std::min(kMaxWidth, this->width());
    m_sheet->setFixedWidth(width);
    // Chrome is top margin, spacing, title height and bottom margin. With a 30-pixel title that is
    // 106; content 400 capped at 300 in a 500-tall window gives min(476, 406) = 406, at y 94 plus
    // lift.
    const int chrome = 8 + 4 + 16 + 16 + m_title->sizeHint().height() + 32;
    const int contentHeight = std::min(m_maxContentHeight, m_scroll->widget()->sizeHint().height());
    const int height = std::min(this->height() - 24, chrome + contentHeight);
    m_sheet->setFixedHeight(height);
    m_sheet->move((this->width() - width) / 2, this->height() - height + lift);
}

void SheetFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.45 * 255)));
}

void SheetFrame::mousePressEvent(QMouseEvent* event)
{
    if (m_dismissible && !m_sheet->geometry().contains(event->position().toPoint()))
        closeSheet();
}

bool SheetFrame::focusNextPrevChild(bool next)
{
    // Tab wraps among the body's stops; only when the body has none does the default chain take
    // over.
    return moveFocusWithin(m_sheet, next) || QWidget::focusNextPrevChild(next);
}

void SheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_dismissible)
            closeSheet();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SheetFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        placeSheet();
    }
    // Ignoring the window's close event and consuming it keeps the window open while the sheet may
    // not be dismissed.
    if (watched == parentWidget() && event->type() == QEvent::Close && isVisible() && !m_dismissible) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penlet::ui
