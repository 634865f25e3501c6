#pragma once

#include <QAbstractButton>

namespace penlet::ui {

// A journal entry's date and time as a pill above the editor, in the user's date format. While
// it can be pressed it carries a calendar glyph, is the button "Edit date and time" and dims
// while held; otherwise (entries in the trash) it is plain text.
class JournalDocHeader : public QAbstractButton
{
    Q_OBJECT

public:
    explicit JournalDocHeader(QWidget* parent = nullptr);

    // The shown text, e.g. "Tuesday, May 14, 2024 · 11:30 PM".
    void setDateText(const QString& text);
    void setPressable(bool pressable);
    bool pressable() const { return m_pressable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressable = true;
};

} // namespace penlet::ui
