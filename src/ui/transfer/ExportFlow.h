#pragma once

#include "core/crypto/SharedKey.h"
#include "ui/transfer/TransferContext.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace penlet::ui {

// "Export…": every live entry, decrypted, into one archive saved where the user says. Reading runs
// on the database thread, decrypting and packing on the pool, writing the file on the pool; the
// outcome is told through alerts and a toast. Entries that could not be decrypted are named after
// the export, so a backup is never reported complete when it is not.
class ExportFlow : public QObject
{
    Q_OBJECT

public:
    ExportFlow(TransferContext context, QWidget* dialogParent, QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    // Ignored while an export runs.
    QCoro::Task<void> run();

Q_SIGNALS:
    void runningChanged(bool running);

private:
    QCoro::Task<void> exportAll();
    // Reads, packs and saves where the user says, telling the outcome; throws when a step fails.
    QCoro::Task<void> exportAndSave(crypto::SharedKey key);
    void setRunning(bool running);

    TransferContext m_context;
    QPointer<QWidget> m_dialogParent;
    bool m_running = false;
};

} // namespace penlet::ui
