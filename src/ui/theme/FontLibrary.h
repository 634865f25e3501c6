#pragma once

#include <QFont>
#include <QString>

namespace penlet::ui {

// The bundled faces. Registered once per process from the resources; every font of the catalogue
// resolves to its own files, never to a similarly named system font.
class FontLibrary
{
public:
    // Answers false when a bundled file could not be registered.
    static bool registerBundledFonts();
    // A font of the given family at a pixel size and weight (400 regular … 700 bold).
    static QFont font(const QString& family, int pixelSize, int weight = 400);
};

} // namespace penlet::ui
