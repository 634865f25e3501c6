#pragma once

#include "ui/common/SheetFrame.h"

#include "core/shell/Fonts.h"

#include <QAbstractButton>

#include <functional>

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui {

// One font of a picker: the label and a sample line, both set in that font.
class FontRow : public QAbstractButton
{
    Q_OBJECT

public:
    FontRow(const shell::FontOption& font, QWidget* parent = nullptr);
    const shell::FontOption& font() const { return m_font; }
    QSize sizeHint() const override { return {400, 68}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    shell::FontOption m_font;
};

// The three independently chosen faces.
enum class FontSetting { Product, Editor, Monospace };

// A list of fonts under a title; a tap selects the font and closes the sheet.
class FontPickerSheet : public SheetFrame
{
    Q_OBJECT

public:
    FontPickerSheet(QWidget* window, const QString& title, const QList<shell::FontOption>& options,
                    const QString& selectedId, std::function<void(const QString&)> onSelect,
                    std::function<void()> onClose);

    // The picker of one font setting ("Product font", "Editor font", "Monospace font"), opened over
    // `window`. A choice goes through the application store, which keeps it on the device, queues
    // it for the other devices and tells the theme service to apply it.
    static FontPickerSheet* openFor(QWidget* window, FontSetting setting, shell::AppStore& store);
    static QString title(FontSetting setting);

    QList<FontRow*> rows() const { return m_rows; }

private:
    QList<FontRow*> m_rows;
};

} // namespace penlet::ui
