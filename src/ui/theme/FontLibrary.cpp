/*
 * Registers the fonts bundled as resources, and builds QFonts from a family, a pixel size and a
 * weight.
 */
#include "ui/theme/FontLibrary.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace penlet::ui {

bool FontLibrary::registerBundledFonts()
{
    // The static initialiser runs once per process, so later calls return the first result without
    // touching the font database again.
    static const bool registered = [] {
        bool ok = true;
        int count = 0;
        QDirIterator files(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            ++count;
            if (QFontDatabase::addApplicationFont(files.next()) < 0)
                ok = false;
        }
        // False when any file fails to register or when no file is found.
        return ok && count > 0;
    }();
    return registered;
}

QFont FontLibrary::font(const QString& family, int pixelSize, int weight)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    // The sans-serif hint guides the fallback when the family is not available.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace penlet::ui
