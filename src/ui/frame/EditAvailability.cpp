/*
 * Decides which Edit actions apply to the focused widget by asking QLineEdit, QPlainTextEdit or
 * QTextEdit directly. The two document editors share one template because both offer the same
 * document, cursor and canPaste calls. Any other widget, or a null focus, leaves every field
 * false.
 */
#include "ui/frame/EditAvailability.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace penlet::ui {
namespace {

bool clipboardHasText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Guards against a missing clipboard or missing MIME data, either of which counts as no text.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

template <typename Edit> EditAvailability ofDocumentEdit(const Edit& edit)
{
    const QTextDocument* document = edit.document();
    const bool editable = !edit.isReadOnly();
    const bool selected = edit.textCursor().hasSelection();
    EditAvailability can;
    can.undo = editable && document->isUndoAvailable();
    can.redo = editable && document->isRedoAvailable();
    can.cut = editable && selected;
    can.copy = selected;
    // Uses the editor's own canPaste, which judges the clipboard by what that editor accepts.
    can.paste = editable && edit.canPaste();
    // Select All and Copy stay available in read-only editors, because neither changes the text.
    can.selectAll = !document->isEmpty();
    return can;
}

} // namespace

// qobject_cast of a null pointer yields null, so a null focus falls through to the default
// all-false result.
EditAvailability editAvailability(const QWidget* focus)
{
    EditAvailability can;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        // A masked field gives nothing away: no copy or cut of a passphrase.
        const bool shown = line->echoMode() == QLineEdit::Normal;
        can.undo = editable && line->isUndoAvailable();
        can.redo = editable && line->isRedoAvailable();
        can.cut = editable && shown && line->hasSelectedText();
        can.copy = shown && line->hasSelectedText();
        // A line edit takes only plain text, so any text on the clipboard makes Paste available.
        can.paste = editable && clipboardHasText();
        can.selectAll = !line->text().isEmpty();
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) {
        can = ofDocumentEdit(*plain);
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(focus)) {
        can = ofDocumentEdit(*rich);
    }
    return can;
}

} // namespace penlet::ui
