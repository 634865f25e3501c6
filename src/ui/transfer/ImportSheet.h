#pragma once

#include "core/transfer/ImportRunner.h"
#include "core/transfer/ImportTypes.h"
#include "ui/common/SheetFrame.h"
#include "ui/transfer/TransferContext.h"

#include <QCoroTask>

#include <atomic>
#include <memory>

class QLabel;

namespace penlet::ui {

class ImportProgressBar;

// "Import notes": choose a .zip, see what will be imported and skipped, choose how daily-note files
// come in, follow the import entry by entry (cancellable) and read the result. Unpacking and
// parsing run on the pool, the writing on the database thread; nothing is written before
// "Import". Each opening starts afresh (idle, daily notes as journal entries).
class ImportSheet : public SheetFrame
{
    Q_OBJECT

public:
    enum class Phase { Idle, Picking, Parsing, Preflight, Importing, Done, Error };

    ImportSheet(QWidget* window, TransferContext context);
    ~ImportSheet() override;

    // Opens a new sheet over `window`; it deletes itself when closed.
    static ImportSheet* openOver(QWidget* window, TransferContext context);

    Phase phase() const { return m_phase; }
    const transfer::ImportResult& result() const { return m_result; }

    // The error messages of the sheet, by reason.
    static QString zipReadFailedMessage();
    static QString noCompatibleFilesMessage();
    static QString masterKeyMissingMessage();

Q_SIGNALS:
    void phaseChanged(penlet::ui::ImportSheet::Phase phase);
    void progressed(int done, int total);

private:
    QCoro::Task<void> chooseZip();
    QCoro::Task<void> readArchive(QString path);
    QCoro::Task<void> startImport();
    void fail(const QString& message);
    void setPhase(Phase phase);
    void rebuild();
    void setProgress(int done, int total);

    QWidget* buildIdle();
    QWidget* buildBusy(const QString& text);
    QWidget* buildPreflight();
    QWidget* buildImporting();
    QWidget* buildDone();
    QWidget* buildError();

    TransferContext m_context;
    Phase m_phase = Phase::Idle;
    QWidget* m_page = nullptr;
    std::shared_ptr<const transfer::PreparedImport> m_prepared;
    transfer::PreflightSummary m_summary;
    transfer::DailyChoice m_dailyChoice = transfer::DailyChoice::Journal;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    transfer::ImportResult m_result;
    QString m_error;
    int m_done = 0;
    int m_total = 0;
    QLabel* m_progressText = nullptr;
    ImportProgressBar* m_progressBar = nullptr;
};

} // namespace penlet::ui
