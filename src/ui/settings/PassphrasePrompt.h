#pragma once

#include "ui/common/FormCard.h"
#include "ui/common/ModalCard.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace penlet::ui {

class BusyButton;

namespace settings {

// Asks for the master passphrase before something secret is shown again: a card over the window
// with a masked field, the error line and Cancel / "Show phrase". `check` answers the error text,
// or nothing when the passphrase is right; then `verified` fires and the card closes. While the
// check runs the field is read-only, the buttons wait and neither Escape nor the backdrop closes
// it. The typed text is wiped when the card goes.
class PassphrasePrompt : public ModalCard
{
    Q_OBJECT

public:
    using Check = std::function<QCoro::Task<std::optional<QString>>(QString passphrase)>;

    static PassphrasePrompt* open(QWidget* window, Check check);
    ~PassphrasePrompt() override;

    QLineEdit* field() const { return m_field; }
    QString errorText() const;
    bool isChecking() const { return m_checking; }
    void submit();

Q_SIGNALS:
    void verified();

protected:
    void dismiss() override;
    void placePanel() override;

private:
    PassphrasePrompt(QWidget* window, Check check);
    QCoro::Task<void> runCheck(QString passphrase);
    void setChecking(bool checking);
    void showError(const QString& message);
    void restyle();
    FormCard form() const { return {panel(), m_title, m_message, m_field, m_error}; }

    Check m_check;
    QLabel* m_title;
    QLabel* m_message;
    QLineEdit* m_field;
    QLabel* m_error;
    BusyButton* m_cancel;
    BusyButton* m_show;
    bool m_checking = false;
};

} // namespace settings
} // namespace penlet::ui
