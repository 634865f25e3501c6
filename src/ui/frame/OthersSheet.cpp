/*
 * Builds the "More" sheet as a column of three painted rows taken from a table of label, glyph and
 * signal. Clicking a row closes the sheet, then emits that row's signal through its
 * member-function pointer.
 */
#include "ui/frame/OthersSheet.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

// An icon of 20 and a label of 16 in `text`; `surface` behind it while pressed.
class OthersRow : public QAbstractButton
{
public:
    OthersRow(const QString& label, const QString& glyph, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Rows are 52 px tall: the 20 px icon sits at x 12 and the label starts at x 48.
        setFixedHeight(52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only a pressed row gets a background; at rest it is transparent on the sheet.
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.surface);
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        // Centred vertically: (52 - 20) / 2 = 16 px from the top.
        painter.drawPixmap(QPointF(12, (height() - 20) / 2.0),
                           featherPixmap(m_glyph, c.text, 20, devicePixelRatioF()));
        painter.setPen(c.text);
        // Without a theme service the painter keeps its default font.
        if (ThemeService* theme = ThemeService::current())
            painter.setFont(theme->uiFont(16));
        painter.drawText(QRectF(48, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_glyph;
};

} // namespace

OthersSheet::OthersSheet(QWidget* window)
    : SheetFrame(window, QStringLiteral("More"), QStringLiteral("Close more menu"), 540)
{
    contentLayout()->setSpacing(2);
    // Adding a row takes one more entry here and a matching signal on OthersSheet.
    const struct
    {
        const char* label;
        const char* glyph;
        void (OthersSheet::*chosen)();
    } rows[] = {{"Search", "search", &OthersSheet::searchChosen},
                {"Trash", "trash-2", &OthersSheet::trashChosen},
                {"Settings", "settings", &OthersSheet::settingsChosen}};
    for (const auto& row : rows) {
        // Created without a parent; adding it to the content layout reparents it into the sheet.
        auto* button = new OthersRow(QString::fromLatin1(row.label), QString::fromLatin1(row.glyph));
        // The table is local, so the signal pointer is captured by value; the sheet is closed
        // before the signal so handlers run with it already closing.
        connect(button, &QAbstractButton::clicked, this, [this, chosen = row.chosen] {
            closeSheet();
            Q_EMIT(this->*chosen)();
        });
        contentLayout()->addWidget(button);
    }
    // Keeps the rows packed at the top of the sheet.
    contentLayout()->addStretch(1);
}

} // namespace penlet::ui
