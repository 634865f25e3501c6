#pragma once

#include "ui/common/SheetFrame.h"

#include "core/shell/Fonts.h"
#include "core/shell/Themes.h"

#include <QAbstractButton>

#include <functional>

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

// One font of a picker: the label and a sample line, both set in that font.
class FontRow : public QAbstractButton
{
    Q_OBJECT

public:
    FontRow(const shell::FontOption& font, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 68}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    shell::FontOption m_font;
};

// A list of fonts under a title; a tap selects the font and closes the sheet.
class FontPickerSheet : public SheetFrame
{
    Q_OBJECT

public:
    FontPickerSheet(QWidget* window, const QString& title, const QList<shell::FontOption>& options,
                    const QString& selectedId, std::function<void(const QString&)> onSelect,
                    std::function<void()> onClose);

    QList<FontRow*> rows() const { return m_rows; }

private:
    QList<FontRow*> m_rows;
};

} // namespace penlet::ui
