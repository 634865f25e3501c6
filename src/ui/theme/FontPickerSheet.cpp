/*
 * Builds the font picker: a sheet of checkable rows, each painting its font's label and an elided
 * sample line in that very font, with a check glyph on the selected row. The constructor wires
 * each row's click to the onSelect callback and then closes the sheet. openFor chooses the sans or
 * mono catalogue and the current id from the store's synced settings, and sends the chosen id back
 * to the matching store setter through a guarded pointer. Row checks are set once, at
 * construction.
 */
#include "ui/theme/FontPickerSheet.h"

#include "core/shell/AppStore.h"
#include "ui/theme/FontLibrary.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace penlet::ui {
FontRow::FontRow(const shell::FontOption& font, QWidget* parent)
    : QAbstractButton(parent)
    , m_font(font)
{
    setCheckable(true);
    setAccessibleName(font.label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Locks the row to the 68-pixel hint height, so the layout cannot grow rows. Spare height goes
    // to the stretch added after the last row.
    setFixedHeight(sizeHint().height());
}

void FontRow::paintEvent(QPaintEvent*)
{
    // Colours are read on every paint, so a theme change shows at the row's next repaint.
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(isChecked() ? QPen(c.accent, 2) : QPen(c.border, 1));
    painter.setBrush(isDown() ? c.bg : c.surface);
    // The 1-pixel inset keeps the 2-pixel checked pen from being clipped at the widget edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);

    painter.setPen(c.text);
    painter.setFont(FontLibrary::font(m_font.family, 16, 600));
    // The text width of width() - 60 leaves the right side free for the 20-pixel check, which is
    // drawn at width() - 36.
    painter.drawText(QRectF(16, 10, width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter, m_font.label);
    painter.setPen(c.textSecondary);
    painter.setFont(FontLibrary::font(m_font.family, 13));
    // The sample is elided to the same width, so a long sample ends in an ellipsis instead of
    // running under the check.
    const QString sample =
        painter.fontMetrics().elidedText(shell::FONT_SAMPLE_TEXT, Qt::ElideRight, width() - 60);
    painter.drawText(QRectF(16, 36, width() - 60, 20), Qt::AlignLeft | Qt::AlignVCenter, sample);
    // The check is centred vertically. At the fixed height of 68 its top is (68 - 20) / 2 = 24.
    if (isChecked())
        painter.drawPixmap(QPointF(width() - 36, (height() - 20) / 2.0),
                           featherPixmap(QStringLiteral("check"), c.accent, 20, devicePixelRatioF()));
}

FontPickerSheet::FontPickerSheet(QWidget* window, const QString& title,
                                 const QList<shell::FontOption>& options, const QString& selectedId,
                                 std::function<void(const QString&)> onSelect, std::function<void()> onClose)
    : SheetFrame(window, title, QStringLiteral("Close font picker"), 480)
{
    for (const shell::FontOption& option : options) {
        auto* row = new FontRow(option);
        // Only a row whose id equals selectedId starts checked. If no option matches, no row is
        // checked.
        row->setChecked(option.id == selectedId);
        // The id is captured by value, so the lambda does not depend on the loop variable.
        connect(row, &FontRow::clicked, this, [this, id = option.id, onSelect] {
            if (onSelect)
                onSelect(id);
            // The sheet closes even when onSelect is empty.
            closeSheet();
        });
        contentLayout()->addWidget(row);
        m_rows.append(row);
    }
    contentLayout()->addStretch(1);
    // onClose is connected only when it is non-empty. openFor passes an empty one.
    if (onClose)
        connect(this, &SheetFrame::closed, this, [onClose] { onClose(); });
}

QString FontPickerSheet::title(FontSetting setting)
{
    switch (setting) {
    case FontSetting::Product:
        return QStringLiteral("Product font");
    case FontSetting::Editor:
        return QStringLiteral("Editor font");
    case FontSetting::Monospace:
        return QStringLiteral("Monospace font");
    }
    // Reached only for a value outside the three enumerators, and gives an empty title.
    return {};
}

FontPickerSheet* FontPickerSheet::openFor(QWidget* window, FontSetting setting, shell::AppStore& store)
{
    const shell::SyncedSettings& settings = store.settings();
    const bool mono = setting == FontSetting::Monospace;
    // The stored id is passed through the catalogue lookup, and the id of the option found is what
    // the rows compare against.
    const QString selected = setting == FontSetting::Product  ? shell::findSansFont(settings.productFontId).id
                             : setting == FontSetting::Editor ? shell::findSansFont(settings.editorFontId).id
                                                              : shell::findMonoFont(settings.monoFontId).id;
    // The store may outlive the sheet or not; the sheet dies with its window either way.
    QPointer<shell::AppStore> target(&store);
    auto* sheet = new FontPickerSheet(window, title(setting),
                                      mono ? shell::MONO_FONTS() : shell::SANS_FONTS(), selected,
                                      [target, setting](const QString& id) {
                                          // If the store is gone, the choice is dropped, but the
                                          // sheet still closes after this callback returns.
                                          if (!target)
                                              return;
                                          switch (setting) {
                                          case FontSetting::Product:
                                              target->setProductFontId(id);
                                              break;
                                          case FontSetting::Editor:
                                              target->setEditorFontId(id);
                                              break;
                                          case FontSetting::Monospace:
                                              target->setMonoFontId(id);
                                              break;
                                          }
                                      },
                                      {});
    sheet->open();
    return sheet;
}

} // namespace penlet::ui
