/*
 * Runs the import sheet as a small state machine. Each setPhase() call rebuilds the whole page for
 * the new phase, and rebuild() also runs on theme changes so the colours follow. chooseZip() asks
 * for a file, then readArchive() reads and prepares it on the pool and builds the preflight
 * summary. startImport() then writes the notes as one database job, with progress sent back
 * through queued calls. A shared atomic flag carries cancellation to that job from the Cancel
 * button and from the destructor, and every failure ends in the Error phase with a message.
 */
#include "ui/transfer/ImportSheet.h"

#include "core/bridge/Connection.h"
#include "core/common/Async.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/crypto/MasterKey.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "core/transfer/ImportPreparation.h"
#include "ui/auth/ActivityIndicator.h"
#include "ui/auth/BusyButton.h"
#include "ui/common/OpenFileDialog.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace penlet::ui {

// The import's bar: a rounded track filled to the percent in the accent colour.
class ImportProgressBar : public QWidget
{
public:
    explicit ImportProgressBar(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Import progress"));
    }
    void setPercent(int percent)
    {
        // Callers pass 0 to 100; setProgress() already caps the value at 100.
        m_percent = percent;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are read on every paint, so the bar follows the current theme without being
        // rebuilt.
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The full track is drawn first in the border colour, then the filled part is laid over it
        // from the left.
        painter.setBrush(c.border);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // At 0% nothing is drawn over the track.
        if (m_percent > 0) {
            painter.setBrush(c.accent);
            // The fill width is proportional: a 300 px bar at 40% gets 120 px.
            painter.drawRoundedRect(QRectF(0, 0, width() * m_percent / 100.0, height()), 4, 4);
        }
    }

private:
    int m_percent = 0;
};

namespace {

// Without a theme service, this falls back to the default font at the given pixel size and weight,
// for example for widgets built on their own.
QFont uiFont(int size, int weight = 400)
{
    if (ThemeService* theme = ThemeService::current())
        return theme->uiFont(size, weight);
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString counted(qsizetype count, const QString& one, const QString& many)
{
    // For example, 1 gives "1 note", while 0 gives "0 notes".
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

QLabel* text(const QString& value, int size, int weight, const QColor& color)
{
    auto* label = new QLabel(value);
    label->setWordWrap(true);
    label->setFont(uiFont(size, weight));
    // The colour is set by style sheet with a transparent background, so the enclosing box shows
    // through the label.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// A rounded box: an optional glyph at the left of a column of rows.
QFrame* box(const QColor& fill, const QColor& outline, const QString& glyph, const QColor& glyphColor,
            QVBoxLayout*& rows)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("importBox"));
    // The object name selector keeps the rounded border on this frame alone. QLabel derives from
    // QFrame, so without the selector every label inside would draw the border too.
    frame->setStyleSheet(
        QStringLiteral("QFrame#importBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(fill.name(QColor::HexArgb), outline.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    if (!glyph.isEmpty()) {
        auto* icon = new QLabel;
        icon->setStyleSheet(QStringLiteral("background: transparent;"));
        // The glyph is rendered at the frame's device pixel ratio so the 20 px icon stays sharp on
        // dense screens.
        icon->setPixmap(featherPixmap(glyph, glyphColor, 20, frame->devicePixelRatioF()));
        icon->setFixedSize(20, 20);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    // rows is handed back through the reference so the caller can fill the box after building it.
    rows = new QVBoxLayout;
    rows->setSpacing(4);
    row->addLayout(rows, 1);
    row->setAlignment(rows, Qt::AlignTop); // level with the glyph
    return frame;
}

// "• 3 unsupported file type" lines under a heading.
QFrame* skipBox(const QString& heading, const QList<QPair<int, QString>>& lines)
{
    const UiColors c = ThemeService::currentColors();
    QVBoxLayout* rows = nullptr;
    QFrame* frame = box(c.surface, c.border, {}, {}, rows);
    frame->setAccessibleName(heading);
    rows->addWidget(text(heading, 14, 600, c.text));
    // Each pair is a count and a reason label: {3, "unsupported file type"} gives "• 3 unsupported
    // file type".
    for (const auto& [count, label] : lines)
        rows->addWidget(text(QStringLiteral("\u2022 ") + QString::number(count) + u' ' + label, 13, 400,
                             c.textSecondary));
    return frame;
}

QWidget* privacyCallout()
{
    const UiColors c = ThemeService::currentColors();
    QVBoxLayout* rows = nullptr;
    QFrame* frame = box(c.accentLight, c.border, QStringLiteral("lock"), c.accent, rows);
    rows->addWidget(text(QStringLiteral("Private by design"), 14, 600, c.text));
    rows->addWidget(
        text(QStringLiteral("Files are unzipped and encrypted on this device. Penlet's servers only "
                            "ever receive end-to-end-encrypted blobs."),
             13, 400, c.textSecondary));
    return frame;
}

// The local date of an ISO time as en-US writes it ("1/15/2024"); the text itself when it does
// not parse.
QString localDate(const QString& iso)
{
    // The time is converted to local time before the date is taken, so a late UTC time can fall on
    // the next local day.
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        return iso;
    return time.toLocalTime().date().toString(QStringLiteral("M/d/yyyy"));
}

QString versionText(const QJsonValue& version)
{
    // A numeric version prints without trailing zeros: 1.0 gives "1" and 1.5 gives "1.5". Strings
    // and other values go through QVariant.
    if (version.isDouble())
        return QString::number(version.toDouble());
    return version.toVariant().toString();
}

} // namespace

ImportSheet::ImportSheet(QWidget* window, TransferContext context)
    : SheetFrame(window, QStringLiteral("Import notes"), QStringLiteral("Close import"), 560),
      m_context(context)
{
    // A page for the current phase is built at once, and later theme changes rebuild it with the
    // new colours.
    rebuild();
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &ImportSheet::rebuild);
}

ImportSheet::~ImportSheet()
{
    // An import still running stops after the entry being written.
    m_cancel->store(true);
}

ImportSheet* ImportSheet::openOver(QWidget* window, TransferContext context)
{
    auto* sheet = new ImportSheet(window, context);
    sheet->open();
    return sheet;
}

QString ImportSheet::zipReadFailedMessage()
{
    return QStringLiteral("We couldn't read that .zip. Make sure it's a standard archive.");
}

QString ImportSheet::noCompatibleFilesMessage()
{
    return QStringLiteral(
        "No supported files found. Penlet imports .md, .markdown, .txt, .html, .json (DayOne / "
        "Standard Notes), and .enex.");
}

QString ImportSheet::masterKeyMissingMessage()
{
    return QStringLiteral("Your master key isn't loaded. Sign in again and retry the import.");
}

void ImportSheet::setPhase(Phase phase)
{
    m_phase = phase;
    // Dismissal is blocked only while importing. The page is rebuilt before the signal, so
    // listeners already see the new page.
    setDismissible(phase != Phase::Importing);
    rebuild();
    Q_EMIT phaseChanged(phase);
}

void ImportSheet::fail(const QString& message)
{
    // The message is stored before the phase change because buildError() reads it during the
    // rebuild.
    m_error = message;
    setPhase(Phase::Error);
}

void ImportSheet::rebuild()
{
    if (m_page) {
        // A button of the old page may be the one whose press got us here.
        m_page->hide();
        m_page->deleteLater();
    }
    // Only buildImporting() sets these again. setProgress() uses null to mean there is no
    // importing page to update.
    m_progressText = nullptr;
    m_progressBar = nullptr;
    switch (m_phase) {
    case Phase::Idle:
        m_page = buildIdle();
        break;
    case Phase::Picking:
        m_page = buildBusy(QStringLiteral("Opening file picker\u2026"));
        break;
    case Phase::Parsing:
        m_page = buildBusy(QStringLiteral("Reading archive\u2026"));
        break;
    case Phase::Preflight:
        m_page = buildPreflight();
        break;
    case Phase::Importing:
        m_page = buildImporting();
        break;
    case Phase::Done:
        m_page = buildDone();
        break;
    case Phase::Error:
        m_page = buildError();
        break;
    }
    // The new page goes into the same content layout, and the old page leaves it through its
    // pending deletion.
    contentLayout()->addWidget(m_page);
    m_page->show(); // a layout would show it only on the next pass of the event loop
    refit();
}

namespace {

// This is a throwaway holder for an unparented page widget and its zero-margin column. The build
// methods return widget, and rebuild() adds it to the layout.
struct Page
{
    // This member is declared before column, which is constructed with it as parent, so swapping
    // the two would pass an uninitialised pointer.
    QWidget* widget = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(widget);
    Page()
    {
        widget->setStyleSheet(QStringLiteral("background: transparent;"));
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
    }
};

BusyButton* addButton(QVBoxLayout* column, const QString& label, BusyButton::Kind kind)
{
    auto* button = new BusyButton(label, kind);
    column->addWidget(button);
    return button;
}

} // namespace

QWidget* ImportSheet::buildIdle()
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    page.column->addWidget(privacyCallout());
    page.column->addWidget(
        text(QStringLiteral("Pick a .zip exported from Notion, Obsidian, DayOne, Standard Notes, "
                            "Evernote, or any folder of markdown files. Notes import locally and "
                            "sync end-to-end encrypted afterwards."),
             14, 400, c.textSecondary));
    page.column->addSpacing(4);
    auto* choose = addButton(page.column, QStringLiteral("Choose .zip"), BusyButton::Kind::Primary);
    auto* cancel = addButton(page.column, QStringLiteral("Cancel"), BusyButton::Kind::Secondary);
    // The lambda discards the coroutine task that chooseZip() returns. The sheet's phase, not the
    // task, records how far it got.
    connect(choose, &QPushButton::clicked, this, [this] { chooseZip(); });
    connect(cancel, &QPushButton::clicked, this, &SheetFrame::closeSheet);
    return page.widget;
}

QWidget* ImportSheet::buildBusy(const QString& message)
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    // The extra vertical margin gives the spinner and its message more room than the other pages
    // use.
    page.column->setContentsMargins(0, 24, 0, 24);
    page.column->addWidget(new ActivityIndicator(28), 0, Qt::AlignHCenter);
    QLabel* label = text(message, 14, 400, c.textSecondary);
    label->setAlignment(Qt::AlignHCenter);
    page.column->addWidget(label);
    return page.widget;
}

QWidget* ImportSheet::buildPreflight()
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    page.column->addWidget(privacyCallout());
    // The backup banner appears only when the summary carries a manifest. It reads, for example,
    // "Penlet backup (v1, exported 1/15/2024). Will restore 40 entries…".
    if (m_summary.manifest) {
        const transfer::Manifest& manifest = *m_summary.manifest;
        QVBoxLayout* rows = nullptr;
        QFrame* banner = box(c.surface, c.accent, QStringLiteral("info"), c.accent, rows);
        rows->addWidget(text(QStringLiteral("Penlet backup (v") + versionText(manifest.version) +
                                 QStringLiteral(", exported ") + localDate(manifest.exportedAt) +
                                 QStringLiteral("). Will restore ") + QString::number(manifest.count) +
                                 QStringLiteral(" entries with original types, dates, and tags."),
                             13, 400, c.text));
        page.column->addWidget(banner);
    }
    page.column->addWidget(
        text(QStringLiteral("Import ") +
                 counted(m_summary.total, QStringLiteral("note"), QStringLiteral("notes")) + u'?',
             20, 600, c.text));
    page.column->addWidget(
        text(QStringLiteral("From ") +
                 counted(m_summary.fileCount, QStringLiteral("file"), QStringLiteral("files")) +
                 QStringLiteral(" in the archive."),
             14, 400, c.textSecondary));

    // The daily-note choice is offered only for archives without a manifest that contain matching
    // files. Backups restore their own types, as their banner says.
    if (!m_summary.hasManifest && m_summary.dailyMatches > 0) {
        QVBoxLayout* rows = nullptr;
        QFrame* daily = box(c.surface, c.border, QStringLiteral("calendar"), c.accent, rows);
        rows->addWidget(text(QString::number(m_summary.dailyMatches) +
                                 (m_summary.dailyMatches == 1 ? QStringLiteral(" file looks")
                                                              : QStringLiteral(" files look")) +
                                 QStringLiteral(" like a daily note"),
                             14, 600, c.text));
        rows->addWidget(text(QStringLiteral("Files named like 2024-01-15.md. Import them as:"), 13, 400,
                             c.textSecondary));
        // The group is parented to the box, so it makes the two radios exclusive and is deleted
        // with the box.
        auto* group = new QButtonGroup(daily);
        // Each option adds a radio and its hint, and writes m_dailyChoice when checked. The
        // initial check comes from m_dailyChoice, so a rebuild after a theme change keeps the
        // selection.
        const auto option = [&](const QString& label, const QString& hint, transfer::DailyChoice value) {
            auto* radio = new QRadioButton(label);
            radio->setAccessibleName(label);
            radio->setFont(uiFont(14, 500));
            // Both indicator states keep a 16 px outer size (10 + 2×3 unchecked, 6 + 2×5 checked),
            // so toggling does not shift the label.
            radio->setStyleSheet(
                QStringLiteral(
                    "QRadioButton { color: %1; background: transparent; spacing: 10px; }"
                    "QRadioButton::indicator { width: 10px; height: 10px; border-radius: 8px;"
                    " border: 3px solid %2; background: %3; }"
                    "QRadioButton::indicator:checked { width: 6px; height: 6px; border: 5px solid %4; }")
                    .arg(c.text.name(), c.border.name(), c.surface.name(), c.accent.name()));
            radio->setChecked(m_dailyChoice == value);
            group->addButton(radio);
            connect(radio, &QRadioButton::toggled, this, [this, value](bool on) {
                // Only the radio turning on writes the choice; the one turning off is ignored.
                if (on)
                    m_dailyChoice = value;
            });
            rows->addSpacing(4);
            rows->addWidget(radio);
            QLabel* under = text(hint, 12, 400, c.textMuted);
            under->setContentsMargins(26, 0, 0, 0); // under the label, past the indicator
            rows->addWidget(under);
        };
        option(QStringLiteral("Journal entries (recommended)"),
               QStringLiteral("Dated entries that show up in the calendar"), transfer::DailyChoice::Journal);
        option(QStringLiteral("Notes"), QStringLiteral("Undated notes, the folder still becomes a tag"),
               transfer::DailyChoice::Notes);
        page.column->addWidget(daily);
    }

    // total() decides whether the box appears, while groups with no paths are left out of its
    // lines.
    const qsizetype skipped = m_summary.skips.total();
    if (skipped > 0) {
        QList<QPair<int, QString>> lines;
        for (const transfer::SkipGroup& group : m_summary.skips.groups())
            if (!group.paths.isEmpty())
                lines.append({int(group.paths.size()), transfer::skipReasonLabel(group.reason)});
        page.column->addWidget(skipBox(counted(skipped, QStringLiteral("file"), QStringLiteral("files")) +
                                           QStringLiteral(" will be skipped"),
                                       lines));
    }
    page.column->addSpacing(4);
    auto* import = addButton(page.column, QStringLiteral("Import"), BusyButton::Kind::Primary);
    auto* cancel = addButton(page.column, QStringLiteral("Cancel"), BusyButton::Kind::Secondary);
    connect(import, &QPushButton::clicked, this, [this] { startImport(); });
    connect(cancel, &QPushButton::clicked, this, &SheetFrame::closeSheet);
    return page.widget;
}

QWidget* ImportSheet::buildImporting()
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    page.column->addWidget(text(QStringLiteral("Importing\u2026"), 20, 600, c.text));
    m_progressText = text({}, 14, 400, c.textSecondary);
    m_progressText->setAccessibleName(QStringLiteral("Import progress text"));
    page.column->addWidget(m_progressText);
    m_progressBar = new ImportProgressBar;
    page.column->addWidget(m_progressBar);
    page.column->addSpacing(4);
    auto* cancel = addButton(page.column, QStringLiteral("Cancel"), BusyButton::Kind::Secondary);
    // A rebuild after Cancel, for example on a theme change, keeps the button disabled because the
    // flag is already set.
    cancel->setEnabled(!m_cancel->load());
    connect(cancel, &QPushButton::clicked, this, [this, cancel] {
        // This only raises the flag. The job stops by itself, and the phase moves on when its
        // await returns.
        m_cancel->store(true);
        cancel->setEnabled(false);
    });
    // The last known progress is drawn into the new widgets, so a rebuild in the middle of an
    // import loses nothing.
    setProgress(m_done, m_total);
    return page.widget;
}

void ImportSheet::setProgress(int done, int total)
{
    m_done = done;
    m_total = total;
    // Off the importing page the numbers are only stored, for buildImporting() to show later.
    if (!m_progressText)
        return;
    // The percent rounds half up and is capped at 100, and a total of 0 gives 0%. For example, 1
    // of 3 is 33.33, giving 33%, and 2 of 3 is 66.67, giving 67%.
    const int percent = total == 0 ? 0 : std::min(100, int(std::floor(done * 100.0 / total + 0.5)));
    m_progressText->setText(QString::number(done) + QStringLiteral(" of ") + QString::number(total) +
                            QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)"));
    m_progressBar->setPercent(percent);
}

QWidget* ImportSheet::buildDone()
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    QVBoxLayout* rows = nullptr;
    QFrame* banner = box(c.surface, c.synced, QStringLiteral("check-circle"), c.synced, rows);
    const QString headline = QStringLiteral("Imported ") +
                             counted(m_result.imported, QStringLiteral("note"), QStringLiteral("notes")) +
                             (m_result.cancelled ? QStringLiteral(" before cancel") : QString());
    banner->setAccessibleName(headline);
    rows->addWidget(text(headline, 15, 600, c.text));
    page.column->addWidget(banner);
    // The heading gives the total skipped, and the lines come per reason from skipsByReason.
    if (m_result.skipped > 0) {
        QList<QPair<int, QString>> lines;
        for (const transfer::SkipCount& skip : m_result.skipsByReason)
            lines.append({skip.count, transfer::skipReasonLabel(skip.reason)});
        page.column->addWidget(
            skipBox(QStringLiteral("Skipped ") + QString::number(m_result.skipped), lines));
    }
    page.column->addSpacing(4);
    auto* close = addButton(page.column, QStringLiteral("Close"), BusyButton::Kind::Primary);
    connect(close, &QPushButton::clicked, this, &SheetFrame::closeSheet);
    return page.widget;
}

QWidget* ImportSheet::buildError()
{
    const UiColors c = ThemeService::currentColors();
    Page page;
    QVBoxLayout* rows = nullptr;
    QFrame* banner = box(c.surface, c.destructive, QStringLiteral("alert-circle"), c.destructive, rows);
    banner->setAccessibleName(m_error);
    rows->addWidget(text(m_error, 14, 500, c.text));
    page.column->addWidget(banner);
    page.column->addSpacing(4);
    auto* close = addButton(page.column, QStringLiteral("Close"), BusyButton::Kind::Primary);
    connect(close, &QPushButton::clicked, this, &SheetFrame::closeSheet);
    return page.widget;
}

QCoro::Task<void> ImportSheet::chooseZip()
{
    // Presses outside Idle are ignored, such as a second press while the picker is open.
    if (m_phase != Phase::Idle)
        co_return;
    // The key is checked before the dialog so the user is not refused after picking a file;
    // startImport() checks it again.
    if (!m_context.app.masterKey()) {
        fail(masterKeyMissingMessage());
        co_return;
    }
    setPhase(Phase::Picking);
    QPointer<ImportSheet> self(this);
    const QString path =
        OpenFileDialog::ask(window(), QStringLiteral("Import notes"), QStringLiteral("ZIP archives (*.zip)"));
    // The sheet is checked again after the dialog returns, because it may have been deleted in the
    // meantime.
    if (!self)
        co_return;
    if (path.isEmpty()) {
        // Cancelling the picker returns to the start page rather than to an error.
        setPhase(Phase::Idle);
        co_return;
    }
    auto reading = readArchive(path);
    co_await reading;
}

QCoro::Task<void> ImportSheet::readArchive(QString path)
{
    setPhase(Phase::Parsing);
    QPointer<ImportSheet> self(this);
    std::shared_ptr<const transfer::PreparedImport> prepared;
    bool unreadable = false;
    try {
        // The archive is read whole and unpacked on the pool; the window keeps drawing meanwhile.
        auto preparing = runOnPool(m_context.pool, [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw Error(file.errorString());
            const QByteArray bytes = file.readAll();
            return std::make_shared<const transfer::PreparedImport>(transfer::prepareImport(bytes));
        });
        prepared = co_await preparing;
    } catch (const std::exception& e) {
        qWarning("Import: the archive could not be read: %s", e.what());
        unreadable = true;
    }
    if (!self)
        co_return;
    if (unreadable) {
        fail(zipReadFailedMessage());
        co_return;
    }
    // An archive that reads but holds no supported files counts as an error, not as an empty
    // preflight.
    if (prepared->total == 0) {
        fail(noCompatibleFilesMessage());
        co_return;
    }
    m_prepared = prepared;
    m_summary = transfer::buildPreflightSummary(*prepared);
    setPhase(Phase::Preflight);
}

QCoro::Task<void> ImportSheet::startImport()
{
    // This guards against a second press and against a missing preparation.
    if (m_phase != Phase::Preflight || !m_prepared)
        co_return;
    const crypto::SharedKey key = m_context.app.sharedMasterKey();
    if (!key) {
        fail(masterKeyMissingMessage());
        co_return;
    }
    QPointer<ImportSheet> self(this);
    // Everything the job needs is taken into locals before the first await. The job reaches the
    // sheet only through the QPointer in its progress callback.
    const std::shared_ptr<const transfer::PreparedImport> prepared = m_prepared;
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    const transfer::DailyChoice choice = m_dailyChoice;
    const Clock& clock = m_context.clock;
    // Any earlier cancel is cleared so the new job does not stop at once.
    cancel->store(false);
    m_done = 0;
    m_total = prepared->total;
    setPhase(Phase::Importing);

    transfer::ImportResult result;
    std::optional<QString> failure;
    try {
        auto opening = m_context.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // The writing runs as one database job; progress comes back to this thread as events.
        auto running = db.job([prepared, key, cancel, choice, &clock, self](bridge::Connection& c) {
            // Progress reports arrive on the database thread, and each one is posted to the
            // application object on the GUI thread.
            transfer::ImportOptions options{key->view(), choice, cancel.get(), [self](int done, int total) {
                                                QMetaObject::invokeMethod(
                                                    qApp,
                                                    [self, done, total] {
                                                        // A report that arrives after the phase changed, or
                                                        // after the sheet is gone, is dropped, so a late
                                                        // count cannot touch the Done or Error page.
                                                        if (self && self->m_phase == Phase::Importing) {
                                                            self->setProgress(done, total);
                                                            Q_EMIT self->progressed(done, total);
                                                        }
                                                    },
                                                    Qt::QueuedConnection);
                                            }};
            return transfer::runImport(c, clock, *prepared, options);
        });
        result = co_await running;
    } catch (const Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Whatever was written, also before a cancel or a failure, shows in the lists.
    m_context.changes.publishReset();
    m_context.app.bumpTagVersion();
    // A failure still comes after the refresh above, so a partly written import is visible.
    if (failure) {
        fail(*failure);
        co_return;
    }
    m_result = result;
    // This stores the final imported count just before the importing page is replaced by the Done
    // page.
    setProgress(result.imported, m_total);
    setPhase(Phase::Done);
}

} // namespace penlet::ui
