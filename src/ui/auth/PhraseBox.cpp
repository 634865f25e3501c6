#include "ui/auth/PhraseBox.h"

#include "ui/auth/AuthPage.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

QFont phraseFont()
{
    QFont font;
    if (ThemeService* theme = ThemeService::current())
        font = theme->monoUiFont(14, 500);
    else
        font.setPixelSize(14);
    return font;
}

} // namespace

PhraseBox::PhraseBox(QWidget* parent) : QWidget(parent), m_text(new QLabel(this))
{
    setAccessibleName(QStringLiteral("Your recovery phrase"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(84);
    m_text->setAccessibleName(QStringLiteral("Recovery phrase text"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_text);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &PhraseBox::restyle);
    restyle();
}

void PhraseBox::setPhrase(const QString& phrase)
{
    m_phrase = phrase;
    if (m_revealed)
        m_text->setText(phrase);
    update();
}

void PhraseBox::setRevealed(bool revealed)
{
    m_revealed = revealed;
    m_text->setText(revealed ? m_phrase : QString());
    m_text->setVisible(revealed);
    setCursor(revealed ? Qt::IBeamCursor : Qt::PointingHandCursor);
    update();
}

QString PhraseBox::shownText() const
{
    return m_revealed ? m_text->text() : QString();
}

void PhraseBox::clear()
{
    m_phrase.fill(QChar(u'\0'));
    m_phrase.clear();
    m_text->clear();
}

void PhraseBox::restyle()
{
    const UiColors c = AuthPage::colors();
    m_text->setFont(phraseFont());
    m_text->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c.text.name()));
    update();
}

QImage PhraseBox::blurredPhrase() const
{
    // Shrinking and smoothly enlarging again is a cheap, strong blur: the shape of the text
    // stays, the characters do not.
    const qreal dpr = devicePixelRatioF();
    QImage sharp((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(dpr);
    sharp.fill(Qt::transparent);
    {
        QPainter painter(&sharp);
        painter.setFont(phraseFont());
        painter.setPen(AuthPage::colors().text);
        painter.drawText(QRectF(rect()).adjusted(16, 14, -16, -14), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         m_phrase);
    }
    const QSize small = (sharp.size() / 10).expandedTo(QSize(1, 1));
    QImage blurred = sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.setDevicePixelRatio(dpr);
    return blurred;
}

void PhraseBox::paintEvent(QPaintEvent*)
{
    const UiColors c = AuthPage::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(c.bg);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (m_revealed)
        return;
    painter.drawImage(QPointF(0, 0), blurredPhrase());
    QFont overlay = ThemeService::current() ? ThemeService::current()->uiFont(15, 600) : font();
    painter.setFont(overlay);
    const QString caption = QStringLiteral("Tap to reveal");
    const QFontMetricsF metrics(overlay);
    const QRectF pill =
        QRectF(0, 0, metrics.horizontalAdvance(caption) + 28, metrics.height() + 12)
            .translated(QRectF(rect()).center() -
                        QPointF((metrics.horizontalAdvance(caption) + 28) / 2, (metrics.height() + 12) / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surface);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(c.text);
    painter.drawText(pill, Qt::AlignCenter, caption);
}

void PhraseBox::mousePressEvent(QMouseEvent* event)
{
    if (!m_revealed && event->button() == Qt::LeftButton) {
        Q_EMIT revealRequested();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PhraseBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

} // namespace penlet::ui
