#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace penlet::ui {

class MainPanel;

// The bar over an entry opened full-screen in the narrow layout: "Back", the "Saving..." badge
// while a timed save is written, and the button that opens the editor's find panel.
class NarrowEntryBar : public QWidget
{
    Q_OBJECT

public:
    explicit NarrowEntryBar(MainPanel& panel, QWidget* parent = nullptr);

    QLabel* savingBadge() const { return m_saving; }
    QToolButton* findButton() const { return m_find; }

Q_SIGNALS:
    void backRequested();

private:
    void follow();
    void openFind();
    void restyle();

    MainPanel& m_panel;
    QToolButton* m_back;
    QLabel* m_saving;
    QToolButton* m_find;
};

} // namespace penlet::ui
