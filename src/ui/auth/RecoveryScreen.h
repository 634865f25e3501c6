#pragma once

#include "ui/auth/AuthPage.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace penlet::ui {

class BusyButton;
class PhraseBox;

// Shown after first-time setup until confirmed: the recovery phrase (the master key's printable
// form), hidden until asked for, with copy and download, then a confirm stage where the user pastes
// it back before the workspace opens. Shown again from the settings screen it is read-only: the
// same phrase, copy and download, and "Done" in place of the confirm stage.
class RecoveryScreen : public AuthPage
{
    Q_OBJECT

public:
    enum class Stage { Reveal, Confirm };
    enum class Mode { FirstTime, ShowAgain };

    // `welcomeId` is the welcome note to open afterwards (may be empty).
    RecoveryScreen(const QString& phrase, const QString& welcomeId, QWidget* parent = nullptr);
    // The read-only form; "Done" asks to close it (closeRequested).
    static RecoveryScreen* showAgain(const QString& phrase, QWidget* parent = nullptr);
    ~RecoveryScreen() override;

    Mode mode() const { return m_mode; }

    Stage stage() const { return m_stage; }
    static QString fileName() { return QStringLiteral("penlet-recovery-phrase.txt"); }

Q_SIGNALS:
    // The phrase was confirmed; go to `location` ("/notes?id=…" or "/journal").
    void confirmed(const QString& location);
    // "Done" in the read-only form.
    void closeRequested();

private:
    RecoveryScreen(Mode mode, const QString& phrase, const QString& welcomeId, QWidget* parent);
    void reveal();
    void copy();
    void download();
    void confirm();
    void showStage(Stage stage);
    void flashStatus(const QString& text);

    Mode m_mode;
    QString m_phrase;
    QString m_welcomeId;
    Stage m_stage = Stage::Reveal;
    quint64 m_statusGeneration = 0;

    QVBoxLayout* m_stages;
    QWidget* m_revealPage;
    QWidget* m_confirmPage;
    PhraseBox* m_box;
    BusyButton* m_reveal;
    QWidget* m_revealedActions;
    QLabel* m_status;
    QLabel* m_savedTo;
    QPlainTextEdit* m_field;
    QLabel* m_error;
};

} // namespace penlet::ui
