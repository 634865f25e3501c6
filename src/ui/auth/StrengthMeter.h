#pragma once

#include "core/crypto/PassphrasePolicy.h"

#include <QWidget>

class QLabel;

namespace penlet::ui {

// Four segments and a verdict line under a new passphrase: segment i is filled when i is at most
// the strength, in the accent from strength 3 on and in the warning colour below; the line reads
// "Looks good" or the policy's reason.
class StrengthMeter : public QWidget
{
    Q_OBJECT

public:
    explicit StrengthMeter(QWidget* parent = nullptr);

    void setVerdict(const crypto::PassphraseVerdict& verdict);
    int strength() const { return m_strength; }
    QString verdictText() const;

private:
    void restyle();

    class Bar;
    Bar* m_bar;
    QLabel* m_label;
    int m_strength = 0;
};

} // namespace penlet::ui
