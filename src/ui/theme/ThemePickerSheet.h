#pragma once

#include "ui/common/SheetFrame.h"

#include "core/shell/Themes.h"

#include <QAbstractButton>

namespace penlet::ui {

class ThemeService;

// A miniature of one theme: its background, a surface bar with text and accent dots, two muted
// lines, then the label and the mode. Checked when it is the chosen theme of its mode.
class ThemeCard : public QAbstractButton
{
    Q_OBJECT

public:
    ThemeCard(const shell::Theme& theme, QWidget* parent = nullptr);
    const shell::Theme& theme() const { return m_theme; }
    QSize sizeHint() const override { return {200, 128}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    shell::Theme m_theme;
};

// "Themes": the light and the dark catalogue; a tap makes a theme the one of its mode at once and
// the sheet stays open.
class ThemePickerSheet : public SheetFrame
{
    Q_OBJECT

public:
    ThemePickerSheet(QWidget* window, ThemeService& theme);

    QList<ThemeCard*> cards() const { return m_cards; }

private:
    void syncChecks();
    QWidget* section(const QString& heading, const QList<shell::Theme>& themes);

    ThemeService& m_theme;
    QList<ThemeCard*> m_cards;
};

} // namespace penlet::ui
