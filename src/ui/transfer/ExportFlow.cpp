/*
 * Carries out one export. run() refuses overlapping runs and keeps the running flag. exportAll()
 * fetches the shared master key and turns any thrown error into a single alert. exportAndSave()
 * reads and packs the entries, asks for a path, writes the archive and reports the result. Each
 * coroutine holds a QPointer to the flow and checks it after its awaits, because the flow can be
 * destroyed while work is pending.
 */
#include "ui/transfer/ExportFlow.h"

#include "core/bridge/Connection.h"
#include "core/common/Async.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/crypto/MasterKey.h"
#include "core/shell/AppStore.h"
#include "core/shell/UserRequests.h"
#include "core/store/LocalDb.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/Exporter.h"
#include "ui/common/SaveFileDialog.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace penlet::ui {
namespace {

QString entries(qint64 count)
{
    // Only exactly one takes the singular: 1 gives "1 entry", while 0 gives "0 entries" and 5
    // gives "5 entries".
    return QString::number(count) + (count == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

// Writes the archive in one go: the old file stays until the new one is complete.
void writeArchive(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Open, a short write or commit all throw with the file's error text, which exportAll() logs.
    // Without a commit, QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(file.errorString());
}

} // namespace

ExportFlow::ExportFlow(TransferContext context, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_context(context), m_dialogParent(dialogParent)
{
}

void ExportFlow::setRunning(bool running)
{
    // Emits only on a real change, so listeners see one start and one end per export.
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged(running);
}

QCoro::Task<void> ExportFlow::run()
{
    // A second call while an export runs returns at once; it is not queued.
    if (m_running)
        co_return;
    QPointer<ExportFlow> self(this);
    setRunning(true);
    auto exporting = exportAll();
    co_await exporting;
    // The flag is cleared only if the flow outlived the export.
    if (self)
        setRunning(false);
}

QCoro::Task<void> ExportFlow::exportAll()
{
    QPointer<ExportFlow> self(this);
    // The held key crosses to the pool shared; it is wiped when the last holder lets go.
    const crypto::SharedKey key = m_context.app.sharedMasterKey();
    if (!key) {
        auto telling = shell::alert(QStringLiteral("Master key not available."), QStringLiteral("Error"));
        co_await telling;
        co_return;
    }
    // Reading, packing and writing fail alike: the reason goes to the log, the user gets one alert.
    bool failed = false;
    try {
        auto exporting = exportAndSave(key);
        co_await exporting;
    } catch (const std::exception& e) {
        qWarning("Export failed: %s", e.what());
        failed = true;
    }
    // When the flow was destroyed during the export, the failure goes only to the log.
    if (failed && self) {
        auto telling =
            shell::alert(QStringLiteral("Failed to export entries."), QStringLiteral("Export error"));
        co_await telling;
    }
}

QCoro::Task<void> ExportFlow::exportAndSave(crypto::SharedKey key)
{
    QPointer<ExportFlow> self(this);
    const QDateTime now = m_context.clock.now();
    QThreadPool& pool = m_context.pool;
    auto opening = m_context.localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    // Read in batches on the database thread, decrypted and compressed on the pool.
    auto exporting = db.job([key, now, &pool](bridge::Connection& c) {
        return transfer::exportEntries(c, key->view(), now, pool);
    });
    const transfer::ExportArchive archive = co_await exporting;
    if (!self)
        co_return;
    const int undecryptable = archive.undecryptable;
    // With nothing exportable the save dialog never opens. For example, 0 exported with 3
    // undecryptable gives "There are no entries to export. 3 entries could not be decrypted."
    if (archive.manifest.count == 0) {
        QString message = QStringLiteral("There are no entries to export.");
        if (undecryptable > 0)
            message += u' ' + entries(undecryptable) + QStringLiteral(" could not be decrypted.");
        auto telling = shell::alert(message, QStringLiteral("No entries"));
        co_await telling;
        co_return;
    }

    // The suggested name comes from the same now that stamped the archive, taken as a local date.
    const QString path = SaveFileDialog::ask(m_dialogParent, QStringLiteral("Export entries"),
                                             transfer::defaultExportName(now.toLocalTime().date()),
                                             QStringLiteral("ZIP archives (*.zip)"), QDir::homePath());
    if (path.isEmpty() || !self)
        co_return; // the user kept the archive to themselves
    // The bytes are captured by value, so the write on the pool does not refer to this coroutine's
    // frame.
    auto writing = runOnPool(m_context.pool, [path, bytes = archive.bytes] { writeArchive(path, bytes); });
    co_await writing;
    if (!self)
        co_return;
    const QString name = QFileInfo(path).fileName();
    // A complete export gets a passing toast. Any undecryptable entry instead gets a modal alert
    // below.
    if (undecryptable == 0) {
        shell::Toast toast;
        toast.type = QStringLiteral("success");
        toast.message =
            QStringLiteral("Exported ") + entries(archive.manifest.count) + QStringLiteral(" to ") + name;
        shell::emitToast(toast);
        co_return;
    }
    // A backup with holes must say so where it cannot be missed.
    const QString message =
        QStringLiteral("Exported ") + entries(archive.manifest.count) + QStringLiteral(" to ") + name +
        QStringLiteral(". ") + entries(undecryptable) +
        (undecryptable == 1 ? QStringLiteral(" could not be decrypted and is not in the archive.")
                            : QStringLiteral(" could not be decrypted and are not in the archive."));
    auto telling = shell::alert(message, QStringLiteral("Export incomplete"));
    co_await telling;
}

} // namespace penlet::ui
