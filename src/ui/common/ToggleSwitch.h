#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace penlet::ui {

// An on/off switch: a fully rounded 44 × 26 track (accent when on, border when off) with a white
// knob that slides across in 160 ms. Disabled, it is drawn at half opacity and ignores presses.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int SLIDE_MS = 160;

    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {48, 30}; } // the track and room for the focus ring
    // Where the knob is drawn: 0 at the off end, 1 at the on end.
    qreal knobPosition() const { return m_position; }
    // Sets the state without animating (the owner mirrors a preference that changed elsewhere).
    void setCheckedInstantly(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool checked);

    QVariantAnimation* m_slide;
    qreal m_position = 0;
};

} // namespace penlet::ui
