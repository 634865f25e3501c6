/*
 * Builds the settings screen: a frameless scroll area whose page centres one column capped at
 * COLUMN_MAX_WIDTH. The column holds a header, with the title and a Done button when a close
 * action is given, then the sections in a fixed order. Sections get the shared SettingsContext and
 * ask for pickers or import by signal. Each request goes through showSheet, which tracks one sheet
 * in a guarded pointer that clears when the sheet closes. A hide made by the program, or
 * destruction, closes that sheet if it allows dismissal.
 */
#include "ui/settings/SettingsBody.h"

#include "core/shell/Scales.h"
#include "ui/common/SheetFrame.h"
#include "ui/settings/AboutSection.h"
#include "ui/settings/AccountSection.h"
#include "ui/settings/AppearanceSection.h"
#include "ui/settings/DateTimeSection.h"
#include "ui/settings/EditorSection.h"
#include "ui/settings/FontsGroup.h"
#include "ui/settings/LibrarySection.h"
#include "ui/settings/NotesListSection.h"
#include "ui/settings/PrivacySection.h"
#include "ui/settings/SettingsLook.h"
#include "ui/settings/TagsSection.h"
#include "ui/settings/TransferGroup.h"
#include "ui/theme/FontPickerSheet.h"
#include "ui/theme/ThemePickerSheet.h"
#include "ui/theme/ThemeService.h"
#include "ui/transfer/ExportFlow.h"
#include "ui/transfer/ImportSheet.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace penlet::ui {

using namespace settings;

namespace {

// Once the column reaches this width, extra width goes to the empty stretches on either side,
// which keeps the column centred.
constexpr int COLUMN_MAX_WIDTH = 560;

// "Done" at the header's right: 16, semi-bold, in `accent`.
class DoneButton : public QToolButton
{
public:
    explicit DoneButton(QWidget* parent) : QToolButton(parent)
    {
        setText(QStringLiteral("Done"));
        setAccessibleName(QStringLiteral("Close settings"));
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        // Styles once now; the connection below restyles on each theme change, because the font
        // and colours are read from the current theme only when restyle runs.
        restyle();
        // Without a current ThemeService the button keeps the style from the first call.
        if (ThemeService* theme = ThemeService::current())
            connect(theme, &ThemeService::themeChanged, this, [this] { restyle(); });
    }

private:
    void restyle()
    {
        // Colours are written into a style sheet, so they must be rebuilt here rather than read at
        // paint time; pressed text switches to the muted tone.
        setFont(productFont(16, 600));
        setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 4px 2px; }"
                                     "QToolButton:pressed { color: %2; }")
                          .arg(toneColor(Tone::Accent).name(), toneColor(Tone::Muted).name()));
    }
};

} // namespace

SettingsBody::SettingsBody(SettingsContext context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_scroll(new QScrollArea(this))
{
    setAccessibleName(QStringLiteral("Settings"));
    // Export exists only with a transfer context. A shared ExportFlow from the context is
    // preferred so one run shows in both places; otherwise the screen makes its own and keeps it
    // in m_ownExport.
    if (m_context.transfer) {
        m_export = m_context.exportFlow;
        if (!m_export) {
            m_ownExport = std::make_unique<ExportFlow>(*m_context.transfer, this);
            m_export = m_ownExport.get();
        }
    }

    // Scrolls with the wheel and the keyboard; no scroll bars are shown.
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's size, so the column's layout, not the scroll area, decides
    // the width.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the page fills its background, so the theme colour painted in
    // paintEvent shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    m_scroll->setWidget(page);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(COLUMN_MAX_WIDTH);
    // Zero-factor stretches around a column of factor 1: the column takes width up to its maximum,
    // and what is left is split evenly on both sides.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* sections = new QVBoxLayout(column);
    // Sections carry their own top spacing, so the layout adds none between them; only the space
    // above the header and below the last section is set here.
    sections->setContentsMargins(0, shell::spacing::lg, 0, shell::spacing::xxl);
    sections->setSpacing(0);
    auto* header = new QHBoxLayout;
    // The header text lines up with the rows' text: the section margin plus the row's inner
    // padding.
    header->setContentsMargins(shell::spacing::md + ROW_PADDING_X, 0, shell::spacing::md + ROW_PADDING_X, 0);
    auto* title = new ThemedLabel(QStringLiteral("Settings"), Tone::Text, 34, 500, column);
    QFont titleFont = title->font();
    // ThemedLabel's restyle replaces the font on each theme change, dropping this letter spacing.
    // The lambda below is connected after the label's own restyle, so it runs second and puts the
    // spacing back.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title->setFont(titleFont);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, title, [title] {
            QFont f = title->font();
            f.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
            title->setFont(f);
        });
    header->addWidget(title, 1);
    // Only with a close action; the narrow layout passes none and gets no Done button.
    if (close) {
        auto* done = new DoneButton(column);
        header->addWidget(done, 0, Qt::AlignVCenter);
        connect(done, &QToolButton::clicked, this, [close] { close(); });
    }
    sections->addLayout(header);

    // The order of these calls is the order on screen.
    sections->addWidget(new AccountSection(m_context, column));
    auto* appearance = new AppearanceSection(m_context.theme, column);
    connect(appearance, &AppearanceSection::themePickerRequested, this, &SettingsBody::openThemePicker);
    sections->addWidget(appearance);
    sections->addWidget(new LibrarySection(m_context.features, column));
    // The transfer group appears only when an ExportFlow exists, and that needs a transfer
    // context.
    if (m_export) {
        auto* transfer = new TransferGroup(*m_export, column);
        connect(transfer, &TransferGroup::importRequested, this, &SettingsBody::openImport);
        sections->addWidget(transfer);
    }
    sections->addWidget(new NotesListSection(m_context.app, column));
    sections->addWidget(new DateTimeSection(m_context.app, column));
    sections->addWidget(new TagsSection(m_context.app, column));
    sections->addWidget(new EditorSection(m_context.app, column));
    auto* fonts = new FontsGroup(m_context.app, column);
    connect(fonts, &FontsGroup::fontPickerRequested, this, &SettingsBody::openFontPicker);
    sections->addWidget(fonts);
    sections->addWidget(new PrivacySection(m_context, column));
    sections->addWidget(new AboutSection(column));
    sections->addWidget(new FooterCredit(column));
    // The trailing stretch keeps the sections packed at the top when the page is taller than they
    // are.
    sections->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // Only the background needs this repaint; the children restyle themselves.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

SettingsBody::~SettingsBody()
{
    // Closes a still-open, dismissible sheet before the widget goes away.
    closeSheet();
}

void SettingsBody::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read at each paint, so the update() connected to themeChanged is enough to
    // follow a theme change.
    painter.fillRect(rect(), ThemeService::currentColors().bg);
}

void SettingsBody::hideEvent(QHideEvent* event)
{
    // Leaving the screen leaves nothing of it open (a minimised window is not leaving).
    if (!event->spontaneous())
        closeSheet();
    QWidget::hideEvent(event);
}

void SettingsBody::showSheet(const std::function<SheetFrame*(QWidget* window)>& make)
{
    // While a sheet is open, make is never called, so a second request is dropped without building
    // anything.
    if (m_sheet)
        return;
    // The factory both builds and opens the sheet. It may return null, and then no sheet is
    // tracked.
    m_sheet = make(window());
    if (m_sheet)
        connect(m_sheet, &SheetFrame::closed, this, [this] { m_sheet = nullptr; });
}

void SettingsBody::closeSheet()
{
    // A hidden sheet, or one that refuses dismissal, is left alone.
    if (m_sheet && m_sheet->isVisible() && m_sheet->isDismissible())
        m_sheet->closeSheet();
}

void SettingsBody::openThemePicker()
{
    showSheet([this](QWidget* window) {
        // ThemePickerSheet is built and then opened here; the other sheets use static helpers that
        // do both.
        auto* sheet = new ThemePickerSheet(window, m_context.theme);
        sheet->open();
        return sheet;
    });
}

void SettingsBody::openFontPicker(FontSetting setting)
{
    // setting is captured by value, so the picker edits the setting that was asked for even after
    // this call returns.
    showSheet([this, setting](QWidget* window) { return FontPickerSheet::openFor(window, setting, m_context.app); });
}

void SettingsBody::openImport()
{
    // Without a transfer context there is no import, and the request is dropped before any sheet
    // is made.
    if (!m_context.transfer)
        return;
    showSheet([this](QWidget* window) { return ImportSheet::openOver(window, *m_context.transfer); });
}

} // namespace penlet::ui
