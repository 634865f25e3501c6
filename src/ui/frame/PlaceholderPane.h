#pragma once

#include <QWidget>

namespace penlet::ui {

// A real, empty pane of the frame that a later screen fills: it paints its surface and a quiet
// caption so the layout can be seen and tested.
class PlaceholderPane : public QWidget
{
    Q_OBJECT

public:
    enum class Surface { Bg, Surface };
    PlaceholderPane(const QString& accessibleName, const QString& caption, Surface surface, QWidget* parent = nullptr);
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    Surface m_surface;
};

} // namespace penlet::ui
