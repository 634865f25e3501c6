#pragma once

#include <QScrollArea>
#include <QStringList>

class QHBoxLayout;
class QToolButton;

namespace penlet::ui {

// The narrow notes screen's row of tag chips: "All", then "#" and each tag in use. The chip of the
// selected tag (or "All") is drawn in the accent colours.
class TagChipBar : public QScrollArea
{
    Q_OBJECT

public:
    explicit TagChipBar(QWidget* parent = nullptr);

    void setTags(const QStringList& tags);
    void setSelectedTag(const QString& tag);
    const QStringList& tags() const { return m_tags; }
    QList<QToolButton*> chips() const { return m_chips; }

Q_SIGNALS:
    // An empty tag stands for "All".
    void tagChosen(const QString& tag);

private:
    void rebuild();
    void restyle();

    QWidget* m_strip;
    QHBoxLayout* m_row;
    QStringList m_tags;
    QString m_selected;
    QList<QToolButton*> m_chips; // "All" first
};

} // namespace penlet::ui
