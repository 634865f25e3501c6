#pragma once

#include <QWidget>

class QTextEdit;

namespace penlet::ui {

// The recovery phrase in a monospace face whose 0/O and l/I differ. Until revealed only a blurred
// shadow of it shows under "Tap to reveal" (the text itself is not in the widget tree, so nothing
// can read or select it); a press asks for the reveal. Revealed, the phrase is selectable and
// shown in groups of four on two lines for copying by hand; the groups are spacing only, so a
// selection copies the exact phrase.
class PhraseBox : public QWidget
{
    Q_OBJECT

public:
    explicit PhraseBox(QWidget* parent = nullptr);

    void setPhrase(const QString& phrase);
    void setRevealed(bool revealed);
    bool isRevealed() const { return m_revealed; }
    // The phrase as shown; empty while hidden.
    QString shownText() const;
    void clear();

Q_SIGNALS:
    void revealRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    void showPhrase();
    QImage blurredPhrase() const;

    QString m_phrase;
    bool m_revealed = false;
    QTextEdit* m_text;
};

} // namespace penlet::ui
