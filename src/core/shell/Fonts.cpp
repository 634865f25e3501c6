/*
 * Holds the two bundled font catalogues, sans and mono, as lists built once on first use. A stored
 * id resolves to its entry, or to the first entry of its list, so an unknown or empty id still
 * gives a usable face.
 */
#include "core/shell/Fonts.h"

namespace penlet::shell {
namespace {

FontOption font(const char* id, const char* family, QList<int> weights)
{
    // The family name fills both the label and the family, so the picker shows the name the font
    // files register.
    return FontOption{QLatin1String(id), QLatin1String(family), QLatin1String(family), std::move(weights)};
}

const FontOption& findIn(const QList<FontOption>& list, const QString& id)
{
    for (const FontOption& option : list)
        if (option.id == id)
            return option;
    return list.first();
}

} // namespace

const QList<FontOption>& SANS_FONTS()
{
    static const QList<FontOption> fonts{
        font("lexend", "Lexend", {300, 400, 500, 600, 700}),
        font("inter", "Inter", {400, 500, 600, 700}),
        font("roboto", "Roboto", {400, 500, 700}),
        font("open-sans", "Open Sans", {400, 500, 600, 700}),
        font("poppins", "Poppins", {400, 500, 600, 700}),
    };
    return fonts;
}

const QList<FontOption>& MONO_FONTS()
{
    static const QList<FontOption> fonts{
        font("jetbrains", "JetBrains Mono", {400, 500}),
        font("fira", "Fira Code", {400, 500}),
        font("source-code-pro", "Source Code Pro", {400, 500}),
        font("roboto-mono", "Roboto Mono", {400, 500}),
        font("ibm-plex-mono", "IBM Plex Mono", {400, 500}),
    };
    return fonts;
}

const FontOption& findSansFont(const QString& id) { return findIn(SANS_FONTS(), id); }
const FontOption& findMonoFont(const QString& id) { return findIn(MONO_FONTS(), id); }

} // namespace penlet::shell
