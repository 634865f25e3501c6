#pragma once

#include "ui/theme/Colors.h"

#include <QColor>
#include <QFont>
#include <QLabel>

class QPainter;

namespace penlet::ui::settings {

// The colour roles the screen's text uses.
enum class Tone { Text, Secondary, Muted, Accent, Destructive };

QColor toneColor(Tone tone);
// The product face (or the monospace face) from the current theme.
QFont productFont(int pixelSize, int weight = 400);
QFont monoFont(int pixelSize, int weight = 400, qreal letterSpacing = 0);

// The common start of a pressable row's painting: dimmed to 60 % while pressed, and a rounded
// accent ring while it has the keyboard focus.
void paintRowState(QPainter& painter, const QWidget& row, bool pressed);

// Horizontal padding inside a group's rows and the row's vertical padding.
inline constexpr int ROW_PADDING_X = 16;
inline constexpr int ROW_PADDING_Y = 14;

// A label in one tone and face that follows theme and font changes.
class ThemedLabel : public QLabel
{
    Q_OBJECT

public:
    ThemedLabel(const QString& text, Tone tone, int pixelSize, int weight = 400, QWidget* parent = nullptr);
    void setTone(Tone tone);
    // Upper-case monospace text with letter spacing (section headings and small statuses).
    void setMonospace(qreal letterSpacing);

private:
    void restyle();

    Tone m_tone;
    int m_pixelSize;
    int m_weight;
    bool m_mono = false;
    qreal m_letterSpacing = 0;
};

} // namespace penlet::ui::settings
