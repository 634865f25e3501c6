#pragma once

#include "core/shell/Location.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace penlet::ui {

class ElidedPathLabel;

// The page for a path the interface does not know: the mark, "404 · LOST PAGE", the attempted
// path, a way home and a way back; for a signed-in, unlocked user also three places to try.
class NotFoundScreen : public QWidget
{
    Q_OBJECT

public:
    explicit NotFoundScreen(QWidget* parent = nullptr);

    void setAttemptedPath(const QString& path);
    // Signed in with the master key present: "Open Penlet" to the journal and the "TRY INSTEAD"
    // list; otherwise "Back to home" to the welcome screen.
    void setUnlocked(bool unlocked);
    // Off in tests and screenshots; on, the parts fade in one after another.
    void setAnimated(bool animated) { m_animated = animated; }

    // Where the primary button leads.
    shell::Location homeLocation() const;

Q_SIGNALS:
    void navigateRequested(const shell::Location& location);
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    void playEntrance();
    QWidget* tryInsteadRow(const QString& title, const QString& description, const QString& path);

    bool m_unlocked = true;
    bool m_animated = true;
    QVBoxLayout* m_column;
    QList<QWidget*> m_parts; // in order of appearance
    QLabel* m_badge;
    QLabel* m_title;
    QLabel* m_text;
    QWidget* m_pathBox;
    QLabel* m_pathCaption;
    ElidedPathLabel* m_path;
    QPushButton* m_primary;
    QPushButton* m_back;
    QWidget* m_tryInstead;
    QLabel* m_tryCaption;
    QList<QPushButton*> m_tryRows;
};

} // namespace penlet::ui
