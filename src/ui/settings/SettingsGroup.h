#pragma once

#include <QWidget>

class QVBoxLayout;

namespace penlet::ui::settings {

// A card of rows on `surface` with a `border` outline and rounded corners; hairlines in `border`,
// indented 16 from the left, separate the visible rows.
class SettingsGroup : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsGroup(QWidget* parent = nullptr);
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
};

// A section: an optional upper-case monospace heading, an optional hint under it, then groups.
// Without a heading the first group keeps 8 of space above it.
class SettingsSection : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsSection(const QString& heading = {}, const QString& hint = {}, QWidget* parent = nullptr);
    // A new card in this section.
    SettingsGroup* addGroup();
    // Anything else under the cards (a footnote).
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_column;
};

} // namespace penlet::ui::settings
