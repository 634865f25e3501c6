#pragma once

#include <QWidget>

class QLabel;

namespace penlet::ui {

// The recovery phrase in the monospace face. Until revealed only a blurred shadow of it shows
// under "Tap to reveal" (the text itself is not in the widget tree, so nothing can read or
// select it); a press asks for the reveal. Revealed, the phrase is selectable.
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
    QImage blurredPhrase() const;

    QString m_phrase;
    bool m_revealed = false;
    QLabel* m_text;
};

} // namespace penlet::ui
