#pragma once

#include "ui/common/FormCard.h"
#include "ui/common/ModalCard.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QLineEdit;

namespace penlet::ui {

class BusyButton;

// "Rename tag" over the whole window: a backdrop (closes unless a save is running) and a card at
// most 420 wide with the count line, the name field, the reason under it and Cancel / Save. On
// submit the text is trimmed: the unchanged name just closes, an invalid one shows the validator's
// reason, a valid one goes to `submit`; the dialog closes when that completes and shows its
// failure's message when it throws. While saving the field is read-only and both buttons wait.
class TagRenameDialog : public ModalCard
{
    Q_OBJECT

public:
    using Submit = std::function<QCoro::Task<void>(QString newName)>;

    static TagRenameDialog* open(QWidget* window, const QString& initialName, qint64 entryCount,
                                 Submit submit);

    // "Updates {n} {note or notes}." or, for none, "No notes are currently using this tag."
    static QString countLine(qint64 entryCount);

    QLineEdit* field() const { return m_field; }
    QString errorText() const;
    QWidget* card() const { return m_card; }
    bool isSaving() const { return m_saving; }
    void submit();
    void closeDialog();

Q_SIGNALS:
    void closed();

protected:
    void dismiss() override { closeDialog(); }
    void placePanel() override { placeCard(); }

private:
    TagRenameDialog(QWidget* window, const QString& initialName, qint64 entryCount, Submit submit);
    QCoro::Task<void> save(QString name);
    void setSaving(bool saving);
    void showError(const QString& message);
    void placeCard();
    void animateIn();
    void restyle();
    FormCard form() const { return {m_card, m_title, m_count, m_field, m_error}; }

    QString m_initialName;
    Submit m_submit;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_count;
    QLineEdit* m_field;
    QLabel* m_error;
    BusyButton* m_cancel;
    BusyButton* m_save;
    bool m_saving = false;
};

} // namespace penlet::ui
