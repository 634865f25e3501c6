#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace penlet::ui {

// A flat icon button named for screen readers (and its tooltip). The glyph's name is kept in the
// "glyph" property so that a restyle can tint it again.
QToolButton* glyphButton(const QString& glyph, const QString& name, QWidget* parent);

} // namespace penlet::ui
