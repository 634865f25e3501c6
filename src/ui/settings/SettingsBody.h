#pragma once

#include "ui/common/SheetFrame.h"
#include "ui/settings/SettingsContext.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;

namespace penlet::ui {

class ExportFlow;
enum class FontSetting;

// The settings screen: every preference and the account actions in one scrolling column at most
// 560 wide. Every change applies at once. With a close action (the three-pane layout) the header
// carries "Done"; the narrow route has none. At most one picker or sheet is open at a time; it
// closes with the screen.
class SettingsBody : public QWidget
{
    Q_OBJECT

public:
    SettingsBody(SettingsContext context, std::function<void()> close = {}, QWidget* parent = nullptr);
    ~SettingsBody() override;

    QScrollArea* scrollArea() const { return m_scroll; }
    // The picker or sheet opened from here, while it is open.
    SheetFrame* openSheet() const { return m_sheet; }
    ExportFlow& exportFlow() const { return *m_export; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void openThemePicker();
    void openFontPicker(FontSetting setting);
    void openImport();
    // Shows `sheet` unless another is open (then `sheet` is not made).
    void showSheet(const std::function<SheetFrame*(QWidget* window)>& make);
    void closeSheet();

    SettingsContext m_context;
    std::unique_ptr<ExportFlow> m_ownExport;
    ExportFlow* m_export = nullptr;
    QScrollArea* m_scroll;
    QPointer<SheetFrame> m_sheet;
};

} // namespace penlet::ui
