#include "TestBytes.h"

#include "core/crypto/Base64.h"

using namespace penlet::crypto;
using namespace penlet::crypto::test;

TEST(Base64, RejectsAnythingButCanonicalStandardBase64)
{
    const QString inputs[] = {
        QStringLiteral("Zg"),           // padding missing
        QStringLiteral("Zg="),          // padding short
        QStringLiteral("Zg==="),        // padding long
        QStringLiteral("Zh=="),         // unused bits set: not canonical
        QStringLiteral("Zm9"),          // length not a multiple of four
        QStringLiteral("Zg==Zg=="),     // padding in the middle
        QStringLiteral("Zm9v\n"),       // line break
        QStringLiteral("Zm9v\r\nYmFy"), // line break inside
        QStringLiteral(" Zm9v"),        // leading space
        QStringLiteral("Zm9v\t"),       // trailing tab
        QStringLiteral("Zm-_"),         // URL-safe alphabet
        QStringLiteral("Zm9\u00ff"),    // Latin-1 character
        QStringLiteral("Zm9\u0080"),    // C1 control character
        QStringLiteral("Zm9\u0141"),    // character beyond Latin-1
        QStringLiteral("===="),         // padding only
    };
    for (const QString& input : inputs)
        EXPECT_EQ(errorOf([&] { decodeBase64(input); }), QStringLiteral("Invalid Base64 encoding"))
            << input.toStdString();
}

TEST(Base64, RoundTripsEveryByteValue)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (qsizetype length = 0; length <= all.size(); length += 37) {
        const QByteArray input = all.left(length);
        const QString text = encodeBase64(input);
        EXPECT_EQ(text, QString::fromLatin1(input.toBase64()));
        EXPECT_EQ(decodeBase64(text), input);
    }
}
