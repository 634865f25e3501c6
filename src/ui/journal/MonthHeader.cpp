/*
 * Provides the month title row, which is a label between previous and next chevron buttons. It
 * also provides weekdayRow, a row of equally stretched weekday labels. The header only reports
 * steps of -1 or +1 through stepRequested and never changes its own label; owners compute the
 * month and call setLabel. Both parts restyle from ThemeService when the theme changes.
 */
#include "ui/journal/MonthHeader.h"

#include "ui/common/GlyphButton.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace penlet::ui {

MonthHeader::MonthHeader(int labelPixelSize, QWidget* parent)
    : QWidget(parent), m_previous(glyphButton(u"chevron-left"_s, u"Previous month"_s, this)),
      m_label(new QLabel(this)), m_next(glyphButton(u"chevron-right"_s, u"Next month"_s, this)),
      m_labelPixelSize(labelPixelSize)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_previous);
    row->addWidget(m_label, 1);
    row->addWidget(m_next);
    m_label->setAlignment(Qt::AlignCenter);
    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(1); });
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &MonthHeader::restyle);
    restyle();
}

void MonthHeader::setLabel(const QString& label)
{
    m_label->setText(label);
}

QString MonthHeader::label() const
{
    return m_label->text();
}

void MonthHeader::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // The label's pixel size comes from the constructor, so each owner chooses its own title size.
    m_label->setFont(ThemeService::currentUiFont(m_labelPixelSize, 600));
    m_label->setStyleSheet(u"color: %1;"_s.arg(c.text.name()));
    for (QToolButton* button : {m_previous, m_next})
        button->setIcon(featherIcon(button->property("glyph").toString(), c.textSecondary, 18));
}

QWidget* weekdayRow(const QStringList& names, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QList<QLabel*> labels;
    for (const QString& name : names) {
        auto* label = new QLabel(name, row);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        labels.append(label);
    }
    const auto restyle = [labels] {
        const UiColors c = ThemeService::currentColors();
        for (QLabel* label : labels) {
            label->setFont(ThemeService::currentUiFont(12, 500));
            label->setStyleSheet(u"color: %1;"_s.arg(c.textMuted.name()));
        }
    };
    restyle();
    if (ThemeService* theme = ThemeService::current())
        QObject::connect(theme, &ThemeService::themeChanged, row, restyle);
    return row;
}

} // namespace penlet::ui
