/*
 * Fills, themes and positions the card whose parts a FormCard points at. build lays them into one
 * column once, restyle may run again for a new theme, and place centres the card in an area.
 */
#include "ui/common/FormCard.h"

#include "ui/auth/BusyButton.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::ui {

void FormCard::build(std::initializer_list<BusyButton*> buttons) const
{
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);

    title->setFont(ThemeService::currentUiFont(17, 600));
    column->addWidget(title);
    text->setFont(ThemeService::currentUiFont(13));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(4);

    field->setFont(ThemeService::currentUiFont(14));
    field->setMinimumHeight(38);
    column->addWidget(field);
    error->setFont(ThemeService::currentUiFont(12));
    error->setWordWrap(true);
    error->hide();
    column->addWidget(error);
    column->addSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (BusyButton* button : buttons) {
        button->setMinimumHeight(36);
        button->setFixedHeight(36);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFont(ThemeService::currentUiFont(14, 500));
        // Each button is fixed at its own hinted size, so the stretch added first pushes the row
        // to the right edge, in the order given.
        button->setFixedWidth(button->sizeHint().width());
        row->addWidget(button);
    }
    column->addLayout(row);
}

void FormCard::restyle() const
{
    const UiColors c = ThemeService::currentColors();
    // An id selector keeps the border and radius on the card itself rather than cascading to its
    // labels and field.
    card->setStyleSheet(u"#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"_s.arg(
        card->objectName(), c.surface.name(), c.border.name()));
    title->setStyleSheet(u"color: %1;"_s.arg(c.text.name()));
    text->setStyleSheet(u"color: %1;"_s.arg(c.textSecondary.name()));
    field->setStyleSheet(
        u"QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 0 10px; }"
        "QLineEdit:focus { border-color: %4; }"_s.arg(c.text.name(), c.bg.name(), c.border.name(),
                                                      c.accent.name()));
    error->setStyleSheet(u"color: %1;"_s.arg(c.destructive.name()));
}

void FormCard::place(const QWidget& area, int maxWidth) const
{
    const int width = std::min(maxWidth, area.width() - 32);
    card->setFixedWidth(width);
    // A layout with wrapping labels reports a height for the width; otherwise the call gives a
    // non-positive value and the size hint is used. An 800-wide area with maxWidth 480 gives width
    // 480 at x 160.
    const int height =
        card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height();
    card->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

} // namespace penlet::ui
