/*
 * Shows one confirm or alert dialog at a time as a layer over the window: a translucent scrim
 * filling the parent, with a centred card holding a title, a message and two buttons. showDialog
 * stores the request and its answer callback in m_current, first answering any earlier request
 * with its dismissal answer, then fills and styles the card and animates in. answer() takes the
 * pending request. It either answers at once or fades out and lets finishClosing deliver the
 * answer when the animation ends. The host registers itself as the dialog sink of UserRequests on
 * construction, withdraws on destruction, and follows parent resizes so it keeps covering the
 * window.
 */
#include "ui/common/DialogHost.h"

#include "ui/common/FocusRing.h"
#include "ui/theme/ThemeService.h"

#include <QEasingCurve>
#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

// Upper bound for the card width; placeCard also keeps 16 px on each side of narrower windows.
constexpr int kMaxCardWidth = 420;

// The card paints its own rounded surface so the scrim shows around the corners.
class DialogCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeService* theme = ThemeService::current();
        // Without a theme service, the light theme's colours are used; restyle falls back the same
        // way.
        const UiColors c = theme ? theme->colors() : UiColors::from(shell::getLightTheme({}).colors);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.border, 1));
        painter.setBrush(c.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

} // namespace

// Draws the card scaled about its centre, for the spring on opening and the shrink on closing.
class ScaleEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    using QGraphicsEffect::QGraphicsEffect;
    qreal scale() const { return m_scale; }
    void setScale(qreal scale)
    {
        m_scale = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        // At full scale the source is drawn directly, avoiding the pixmap round trip.
        if (qFuzzyCompare(m_scale, 1.0)) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // Translating to the centre, scaling, then translating back scales about the centre. At
        // 0.96, a 420-wide card loses 8.4 px on each side.
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_scale = 1.0;
};

DialogHost::DialogHost(QWidget* window)
    : QWidget(window)
    , m_card(new DialogCard(this))
    , m_title(new QLabel(m_card))
    , m_message(new QLabel(m_card))
    , m_cancel(new QPushButton(m_card))
    , m_confirm(new QPushButton(m_card))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_scale(new ScaleEffect(m_card))
{
    setObjectName(QStringLiteral("dialogHost"));
    setAccessibleName(QStringLiteral("Close dialog"));
    setFocusPolicy(Qt::StrongFocus);
    // The opacity effect sits on the host, so the scrim and the card fade together; the scale
    // applies to the card alone.
    setGraphicsEffect(m_opacity);
    m_card->setGraphicsEffect(m_scale);
    m_title->setWordWrap(true);
    m_message->setWordWrap(true);
    // Plain text keeps request strings from being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_title->setTextFormat(Qt::PlainText);
    m_cancel->setMinimumWidth(88);
    m_confirm->setMinimumWidth(88);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_confirm->setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_message);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &DialogHost::restyle);
    // Watches the parent for resizes, handled in eventFilter.
    window->installEventFilter(this);
    hide();
    shell::UserRequests::instance().setDialogSink(this);
}

DialogHost::~DialogHost()
{
    if (shell::UserRequests::instance().dialogSink() == this)
        shell::UserRequests::instance().setDialogSink(nullptr);
    // Delivers any answer still held by a running close animation before the pending request gets
    // its dismissal answer.
    finishClosing();
    // Whoever still waits gets the dismissal answer rather than nothing.
    if (m_current) {
        // m_current is cleared before the callback runs, so a callback that re-enters sees no open
        // dialog.
        Pending pending = std::move(*m_current);
        m_current.reset();
        pending.answer(shell::dismissalAnswer(pending.request));
    }
}

void DialogHost::showDialog(quint64 id, const shell::DialogRequest& request, std::function<void(bool)> answerFn)
{
    // If a previous dialog is still fading out, its answer is delivered before the new one
    // replaces it.
    finishClosing();
    if (m_current) {
        Pending replaced = std::move(*m_current);
        m_current.reset();
        replaced.answer(shell::dismissalAnswer(replaced.request));
    }
    m_current = Pending{id, request, std::move(answerFn)};

    m_title->setVisible(request.title.has_value());
    m_title->setText(request.title.value_or(QString()));
    m_message->setText(request.message);
    m_cancel->setVisible(!request.alert);
    m_cancel->setText(request.cancelLabel.value_or(QStringLiteral("Cancel")));
    m_confirm->setText(request.confirmLabel.value_or(request.alert ? QStringLiteral("OK") : QStringLiteral("Confirm")));
    m_cancel->setAccessibleName(m_cancel->text());
    m_confirm->setAccessibleName(m_confirm->text());
    // restyle runs after m_current is set because the confirm button's colour depends on the
    // request's destructive flag.
    restyle();

    setGeometry(parentWidget()->rect());
    placeCard();
    QWidget* focused = QApplication::focusWidget();
    // Only focus from outside the dialog is remembered, so closing never returns focus into the
    // hidden card.
    if (focused && focused != this && !isAncestorOf(focused))
        m_returnFocus = focused;
    show();
    raise();
    m_confirm->setFocus(Qt::PopupFocusReason);
    animateOpen();
}

qreal DialogHost::opacity() const
{
    return m_opacity->opacity();
}

qreal DialogHost::cardScale() const
{
    return m_scale->scale();
}

void DialogHost::animateOpen()
{
    // Without animation, the final opacity and scale are set at once.
    if (!m_animated) {
        m_opacity->setOpacity(1.0);
        m_scale->setScale(1.0);
        return;
    }
    // Fades in while the card springs from 96 % to its full size, overshooting a little.
    m_animation = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", m_animation);
    fade->setDuration(kOpenFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    auto* spring = new QPropertyAnimation(m_scale, "scale", m_animation);
    spring->setDuration(kOpenSpringMs);
    spring->setStartValue(0.96);
    spring->setEndValue(1.0);
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(1.4);
    spring->setEasingCurve(curve);
    m_opacity->setOpacity(0.0);
    m_scale->setScale(0.96);
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    // Clears m_animation only if it still points to this group; a later animation may already have
    // replaced it.
    connect(m_animation, &QObject::destroyed, this, [this, group = m_animation] {
        if (m_animation == group)
            m_animation = nullptr;
    });
}

void DialogHost::answer(bool value)
{
    if (!m_current)
        return;
    // Taking the request first makes Escape, Enter and outside clicks during the closing animation
    // do nothing, because they all check m_current.
    Pending pending = std::move(*m_current);
    m_current.reset();
    if (m_animation) {
        // The close animations have no start value, so they run from the current opacity and
        // scale; interrupting an opening therefore does not jump.
        m_animation->stop(); // deletes itself
        m_animation = nullptr;
    }
    if (!m_animated) {
        hide();
        returnFocus();
        pending.answer(value);
        return;
    }
    // Fades out and shrinks to 96 %, then answers.
    m_closingAnswer = [answerFn = std::move(pending.answer), value] { answerFn(value); };
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(m_opacity, "opacity", group);
    fade->setDuration(kCloseMs);
    fade->setEndValue(0.0);
    auto* shrink = new QPropertyAnimation(m_scale, "scale", group);
    shrink->setDuration(kCloseMs);
    shrink->setEndValue(0.96);
    m_animation = group;
    connect(group, &QAbstractAnimation::finished, this, &DialogHost::finishClosing);
    connect(group, &QObject::destroyed, this, [this, group] {
        if (m_animation == group)
            m_animation = nullptr;
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void DialogHost::finishClosing()
{
    if (!m_closingAnswer)
        return;
    // Moved out and cleared before delivery, so a re-entrant call returns early instead of
    // delivering twice.
    const std::function<void()> deliver = std::move(m_closingAnswer);
    m_closingAnswer = nullptr;
    if (m_animation) {
        m_animation->stop();
        m_animation = nullptr;
    }
    // If showDialog already set a new request, the host stays visible for it.
    if (!m_current) {
        hide();
        returnFocus();
    }
    // Delivered last, after hiding and restoring focus, so the callback may open another dialog.
    deliver();
}

void DialogHost::restyle()
{
    const ThemeService* theme = ThemeService::current();
    const UiColors c = theme ? theme->colors() : UiColors::from(shell::getLightTheme({}).colors);
    if (theme) {
        QFont title = theme->uiFont(17, 600);
        title.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        m_title->setFont(title);
        m_message->setFont(theme->uiFont(14));
        m_cancel->setFont(theme->uiFont(14, 500));
        m_confirm->setFont(theme->uiFont(14, 600));
    }
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    const bool destructive = m_current && m_current->request.destructive;
    const QColor fill = destructive ? c.destructive : c.accent;
    // A destructive request gets a white label on the destructive colour; otherwise the label uses
    // the surface colour on the accent.
    const QColor label = destructive ? QColor(Qt::white) : c.surface;
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                            " padding: 9px 16px; } QPushButton:hover { background: %3; }")
                                 .arg(fill.name(), label.name(), fill.darker(108).name()));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                           " border-radius: 10px; padding: 9px 16px; }"
                                           " QPushButton:hover { background: %3; }")
                                .arg(c.text.name(), c.border.name(), c.bg.name()));
}

void DialogHost::placeCard()
{
    // In a 300 px wide window the card is 268 px; from 452 px up it stays at 420.
    const int width = std::min(kMaxCardWidth, this->width() - 32);
    m_card->setFixedWidth(width);
    m_card->adjustSize();
    m_card->move((this->width() - width) / 2, (height() - m_card->height()) / 2);
}

void DialogHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The scrim is black at alpha int(0.42 × 255) = 107.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.42 * 255)));
}

void DialogHost::mousePressEvent(QMouseEvent* event)
{
    // A press on the card's own background propagates here too; the geometry test keeps it from
    // dismissing.
    if (m_current && !m_card->geometry().contains(event->position().toPoint()))
        answer(shell::dismissalAnswer(m_current->request));
}

void DialogHost::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_current) {
        answer(shell::dismissalAnswer(m_current->request));
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_current) {
        // Enter reaches the host only when no button handles it itself.
        answer(true); // no button has the focus: the filled one answers
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DialogHost::focusNextPrevChild(bool next)
{
    // Round the shown buttons, never out to the window under the scrim.
    if (m_current)
        return moveFocusWithin(m_card, next);
    return QWidget::focusNextPrevChild(next);
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event)
{
    // While hidden, the geometry is left alone; showDialog sets it again before showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

// Focus goes back where it was before the dialog opened, when that is still on screen.
void DialogHost::returnFocus()
{
    if (QWidget* back = m_returnFocus.data(); back && back->isVisible())
        back->setFocus(Qt::PopupFocusReason);
    m_returnFocus = nullptr;
}

} // namespace penlet::ui

#include "DialogHost.moc"
