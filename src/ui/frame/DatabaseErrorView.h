#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace penlet::ui {

// Takes the place of the panes when the database could not be opened: the failure's text and
// "Try Again", which opens it again.
class DatabaseErrorView : public QWidget
{
    Q_OBJECT

public:
    explicit DatabaseErrorView(QWidget* parent = nullptr);
    void setMessage(const QString& message);

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* m_message;
    QPushButton* m_retry;
};

} // namespace penlet::ui
