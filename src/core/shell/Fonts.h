#pragma once

#include <QList>
#include <QString>

namespace penlet::shell {

// One face of the bundled catalogue. `family` is the family name the font files register.
struct FontOption
{
    QString id;
    QString label;
    QString family;
    QList<int> weights;
};

const QList<FontOption>& SANS_FONTS();
const QList<FontOption>& MONO_FONTS();

inline const QString DEFAULT_PRODUCT_FONT_ID = QStringLiteral("lexend");
inline const QString DEFAULT_EDITOR_FONT_ID = QStringLiteral("lexend");
inline const QString DEFAULT_MONO_FONT_ID = QStringLiteral("jetbrains");
inline constexpr int MIN_EDITOR_FONT_SIZE = 13;
inline constexpr int MAX_EDITOR_FONT_SIZE = 22;
inline constexpr int DEFAULT_EDITOR_FONT_SIZE = 17;

// The font with that id, or the first of its list.
const FontOption& findSansFont(const QString& id);
const FontOption& findMonoFont(const QString& id);

// The sample line the font picker draws each face with.
inline const QString FONT_SAMPLE_TEXT = QStringLiteral("The quick brown fox jumps over the lazy dog.");

} // namespace penlet::shell
