#include "pos/services/escpos/escpos_code_page.h"

#include <iterator>

namespace {

// Windows-1252 bytes 0x80 to 0x9f; 0 where the code page has no character.
constexpr char16_t kHighControls[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017d, 0,      0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};
static_assert(std::size(kHighControls) == 32);

char32_t printable(char32_t c) {
    switch (c) {
    case 0x2019:  // ’
    case 0x00b4:  // ´
        return u'\'';
    case 0x00bb:  // »
        return u'"';
    case 0x2022:  // •
        return u'.';
    default:
        return c;
    }
}

// Printer commands begin with control bytes; a text carries none of them (a tab becomes
// a blank, line breaks belong to the generator).
bool isControl(char32_t c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0); }

char windows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

// The code points of the text; an unpaired surrogate reads as "?".
template <typename Each>
void forEachCodePoint(QStringView text, Each each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            each(U'?');
        } else {
            each(char32_t(c.unicode()));
        }
    }
}

}  // namespace

namespace EscPosCodePage {

QByteArray encode(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&](char32_t point) {
        const char32_t c = printable(point);
        if (c == u'\t')
            bytes += ' ';
        else if (!isControl(c))
            bytes += windows1252(c);
    });
    return bytes;
}

QByteArray encodeLatin1(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) { bytes += c <= 0xff ? char(c) : '?'; });
    return bytes;
}

}  // namespace EscPosCodePage
