/*
 * The settings card for import and export. Import presses are re-emitted as importRequested so the
 * screen can open its sheet. Export presses run the given ExportFlow, and the export row's text
 * follows the flow's runningChanged.
 */
#include "ui/settings/TransferGroup.h"

#include "ui/settings/ActionRow.h"
#include "ui/transfer/ExportFlow.h"

namespace penlet::ui::settings {

TransferGroup::TransferGroup(ExportFlow& exportFlow, QWidget* parent)
    : SettingsSection({}, {}, parent), m_export(exportFlow),
      m_exportRow(new ActionRow(QStringLiteral("Export everything as .zip")))
{
    SettingsGroup* group = addGroup();
    auto* importRow = new ActionRow(QStringLiteral("Import from .zip"));
    importRow->setChevron(true);
    m_exportRow->setChevron(true);
    group->addRow(importRow);
    group->addRow(m_exportRow);
    connect(importRow, &ActionRow::clicked, this, &TransferGroup::importRequested);
    // There is no check here; every press reaches the flow.
    connect(m_exportRow, &ActionRow::clicked, this, [this] { m_export.run(); });
    const auto follow = [this] {
        m_exportRow->setText(m_export.isRunning() ? QStringLiteral("Exporting\u2026")
                                                  : QStringLiteral("Export everything as .zip"));
        // Repaints at once so the new text shows.
        m_exportRow->update();
    };
    connect(&exportFlow, &ExportFlow::runningChanged, this, follow);
    // The first call covers a run already under way when the group is built, such as one started
    // from the File menu.
    follow();
}

} // namespace penlet::ui::settings
