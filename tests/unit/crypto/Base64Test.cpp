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
    for (const QString& input : inputs) {
        EXPECT_EQ(errorOf([&] { decodeBase64(input); }), QStringLiteral("Invalid Base64 encoding"))
            << input.toStdString();
        EXPECT_EQ(errorOf([&] { decodeBase64Secret(input); }), QStringLiteral("Invalid Base64 encoding"))
            << input.toStdString();
    }
}

TEST(Base64, BothFlavoursAgreeOnEveryLengthAndByte)
{
    // Every byte value, at every length across several blocks, so each padding case and each
    // table entry is exercised; libsodium's constant-time codec is the reference.
    QByteArray data;
    for (int i = 0; i < 3 * 256; ++i)
        data.append(static_cast<char>((i * 167 + i / 256) & 0xFF));
    for (qsizetype length = 0; length <= 100; ++length) {
        for (qsizetype start = 0; start + length <= data.size(); start += 97) {
            const QByteArray input = data.mid(start, length);
            const QString text = encodeBase64Secret(input);
            ASSERT_EQ(encodeBase64(input), text);
            ASSERT_EQ(decodeBase64(text), input);
            ASSERT_EQ(decodeBase64Secret(text), input);
        }
    }
    EXPECT_EQ(decodeBase64(encodeBase64(data)), data);
}

TEST(Base64, RejectsAForeignCharacterAtAnyPosition)
{
    // Long enough that every position is checked by the block decoder as well as the tail loop;
    // the characters sit just outside each range of digits, or alias a digit in their low byte.
    const QString good = encodeBase64(repeated('\x5c', 60));
    const char16_t foreign[] = {u'\n',     u' ',      u'\0',     u'-',      u'_',     u'=', u'@',
                                u'[',      u'`',      u'{',      u':',      u'*',     u',', u'.',
                                u'\u007f', u'\u0080', u'\u00ff', u'\u0100', u'\u0141'};
    for (qsizetype position = 0; position < good.size(); ++position) {
        for (const char16_t c : foreign) {
            QString text = good;
            text[position] = QChar(c);
            ASSERT_EQ(errorOf([&] { decodeBase64(text); }), QStringLiteral("Invalid Base64 encoding"))
                << "position " << position << " character " << int(c);
        }
    }
}
