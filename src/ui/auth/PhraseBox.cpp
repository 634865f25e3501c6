/*
 * Shows a recovery phrase in one of two ways: hidden behind a blurred drawing of it with a "Tap to
 * reveal" pill, or as selectable text in a read-only QTextEdit child. The phrase itself lives in
 * m_phrase. setRevealed decides whether showPhrase copies it into the editor or the editor is
 * emptied. A left click while hidden only emits revealRequested, leaving the owner to call
 * setRevealed(true). showPhrase breaks the text into groups of four, six groups per line, using
 * letter spacing alone, so the editor's plain text is exactly the phrase. clear() passes the
 * stored phrase to crypto::wipeText and empties both copies.
 */
#include "ui/auth/PhraseBox.h"

#include "core/crypto/WipeBytes.h"

#include "ui/auth/AuthPage.h"
#include "ui/theme/FontLibrary.h"
#include "ui/theme/ThemeService.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace penlet::ui {
namespace {

constexpr int kGroup = 4;           // characters read as one group
// 4 × 6 = 24 is the wrap column used in the constructor and the line length that showPhrase skips
// gaps at.
constexpr int kGroupsPerLine = 6;   // 44 characters: 6 groups over 5 and a half

QFont phraseFont()
{
    // JetBrains Mono tells 0 from O and l from I from 1 at a glance, whatever the code font.
    return FontLibrary::font(QStringLiteral("JetBrains Mono"), 16, 500);
}

} // namespace

PhraseBox::PhraseBox(QWidget* parent) : QWidget(parent), m_text(new QTextEdit(this))
{
    setAccessibleName(QStringLiteral("Your recovery phrase"));
    setAccessibleDescription(QStringLiteral("Tap to reveal"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(84);
    m_text->setAccessibleName(QStringLiteral("Recovery phrase"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed column of 24 characters, together with WrapAnywhere, breaks each line at the column
    // even inside a run that has no spaces.
    m_text->setLineWrapMode(QTextEdit::FixedColumnWidth);
    m_text->setLineWrapColumnOrWidth(kGroup * kGroupsPerLine);
    m_text->setWordWrapMode(QTextOption::WrapAnywhere);
    m_text->setFocusPolicy(Qt::StrongFocus);
    // A transparent viewport lets the rounded bg drawn in paintEvent show through behind the text.
    m_text->viewport()->setAutoFillBackground(false);
    // The editor starts hidden, because the box starts unrevealed with only the blurred drawing.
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
    // When the phrase is not revealed, it only feeds the blurred image on the next paint.
    if (m_revealed)
        showPhrase();
    update();
}

void PhraseBox::setRevealed(bool revealed)
{
    m_revealed = revealed;
    setAccessibleDescription(revealed ? QString() : QStringLiteral("Tap to reveal"));
    if (revealed)
        showPhrase();
    else
        m_text->clear();
    m_text->setVisible(revealed);
    // Focus goes to the editor only while it is visible, so keyboard selection works once the
    // phrase is revealed.
    setFocusProxy(revealed ? m_text : nullptr);
    setCursor(revealed ? Qt::IBeamCursor : Qt::PointingHandCursor);
    update();
}

void PhraseBox::showPhrase()
{
    m_text->setPlainText(m_phrase);
    QTextCursor all(m_text->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The 150% line height matches the two-line fixed height that restyle() computes.
    centred.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(centred);
    // The gap after each group is letter spacing on its last character: nothing is inserted.
    QTextCharFormat gap;
    gap.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // Each gap is 0.8 of the width of a "0" in the phrase font.
    gap.setFontLetterSpacing(QFontMetricsF(phraseFont()).horizontalAdvance(u'0') * 0.8);
    // Worked example for a 48-character phrase: end takes the values 4, 8, …, 44, and 24 is
    // skipped as a line end. That gives 10 gaps, each on the character just before end. 48 itself
    // is excluded, so the last character never gets a gap.
    for (int end = kGroup; end < m_phrase.size(); end += kGroup) {
        if (end % (kGroup * kGroupsPerLine) == 0)
            continue; // the line ends there anyway
        QTextCursor last(m_text->document());
        last.setPosition(end - 1);
        last.setPosition(end, QTextCursor::KeepAnchor);
        last.mergeCharFormat(gap);
    }
}

QString PhraseBox::shownText() const
{
    // The editor is empty while hidden, so an empty string is returned directly in that case.
    return m_revealed ? m_text->toPlainText() : QString();
}

void PhraseBox::clear()
{
    // This does not change m_revealed. A revealed box keeps showing an empty editor.
    crypto::wipeText(&m_phrase);
    m_phrase.clear();
    m_text->clear();
}

void PhraseBox::restyle()
{
    const UiColors c = AuthPage::colors();
    m_text->setFont(phraseFont());
    // Two lines at one and a half line spacing, with the document's own margins.
    const qreal line = QFontMetricsF(phraseFont()).lineSpacing() * 1.5;
    // Worked example: with a line spacing of 21, one line is 31.5; two lines plus two document
    // margins of 4 give 71, which rounds up to 71, and adding 2 makes 73 px.
    m_text->setFixedHeight(int(std::ceil(2 * line + 2 * m_text->document()->documentMargin())) + 2);
    // The colours go in through a style sheet, with selection drawn in the accent colour and text
    // on the surface colour.
    m_text->setStyleSheet(QStringLiteral("QTextEdit { color: %1; background: transparent; border: none;"
                                         " selection-background-color: %2; selection-color: %3; }")
                              .arg(c.text.name(), c.accent.name(), c.surface.name()));
    update();
}

QImage PhraseBox::blurredPhrase() const
{
    // Shrinking and smoothly enlarging again is a cheap, strong blur: the shape of the text
    // stays, the characters do not.
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels, so the blur has the same strength on high-DPI screens.
    QImage sharp((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    sharp.setDevicePixelRatio(dpr);
    sharp.fill(Qt::transparent);
    {
        QPainter painter(&sharp);
        painter.setFont(phraseFont());
        painter.setPen(AuthPage::colors().text);
        // These are the same 16/14 insets as the layout margins, so the blur sits where the
        // revealed text will appear.
        painter.drawText(QRectF(rect()).adjusted(16, 14, -16, -14), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         m_phrase);
    }
    // For example, 800×168 device pixels shrink to 80×16 and are then stretched back. The 1×1
    // floor keeps a very small box from scaling to an empty size.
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
    // Once revealed, only the frame is drawn here and the child editor draws the text.
    if (m_revealed)
        return;
    painter.drawImage(QPointF(0, 0), blurredPhrase());
    QFont overlay = ThemeService::current() ? ThemeService::current()->uiFont(15, 600) : font();
    painter.setFont(overlay);
    const QString caption = QStringLiteral("Tap to reveal");
    const QFontMetricsF metrics(overlay);
    // The pill is the caption width plus 28 and its height plus 12, centred in the box.
    const QRectF pill =
        QRectF(0, 0, metrics.horizontalAdvance(caption) + 28, metrics.height() + 12)
            .translated(QRectF(rect()).center() -
                        QPointF((metrics.horizontalAdvance(caption) + 28) / 2, (metrics.height() + 12) / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.surface);
    // A radius of half the height gives the pill round ends.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(c.text);
    painter.drawText(pill, Qt::AlignCenter, caption);
}

void PhraseBox::mousePressEvent(QMouseEvent* event)
{
    // Only a left click on the hidden box is taken. Anything else, or any click once revealed,
    // gets the default handling.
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
    // The blurred image is rebuilt from the current size at paint time, so a resize must trigger a
    // repaint.
    update();
}

} // namespace penlet::ui
