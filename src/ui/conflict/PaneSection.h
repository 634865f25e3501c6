#pragma once

#include <QWidget>

class QToolButton;

namespace penlet::ui {

// A labelled pane of the resolution screen. Side by side it is a plain heading over its content;
// stacked, "Yours" and "Theirs" become sections that fold away under "▾ label" / "▸ label".
class PaneSection : public QWidget
{
    Q_OBJECT

public:
    PaneSection(const QString& label, QWidget* content, QWidget* parent = nullptr);

    void setCollapsible(bool collapsible);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QToolButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    void restyle();

Q_SIGNALS:
    void openChanged(bool open);

private:
    void updateHeader();

    QString m_label;
    QToolButton* m_header;
    QWidget* m_content;
    bool m_collapsible = false;
    bool m_open = true;
};

} // namespace penlet::ui
