#include "escpos_decoder.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

int characterDots(bool fontB) { return fontB ? 9 : 12; }

}  // namespace

QString EscPosDecoder::Item::text() const {
    QString out;
    for (const Segment& s : segments) {
        const int column = s.x / characterDots(s.fontB);
        if (out.size() < column)
            out += QString(column - out.size(), u' ');
        out += s.text;
    }
    return out;
}

bool EscPosDecoder::Item::bold() const {
    return !segments.isEmpty() && std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.bold; });
}

bool EscPosDecoder::Item::fontB() const {
    return !segments.isEmpty() && std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.fontB; });
}

bool EscPosDecoder::Item::doubleHeight() const {
    return std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.doubleHeight; });
}

EscPosDecoder EscPosDecoder::decode(const QByteArray& bytes) {
    EscPosDecoder out;
    out.initialised = bytes.startsWith("\x1b@");
    bool bold = false;
    bool fontB = false;
    bool doubleHeight = false;
    int codePage = -1;
    Align align = Align::left;
    Item line;
    int x = 0;
    bool lineOpen = false;
    QByteArray qrData;
    int qrModule = 0;
    int qrEcc = 0;

    auto reset = [&] {
        bold = fontB = doubleHeight = false;
        codePage = -1;
        align = Align::left;
    };
    auto endLine = [&] {
        line.kind = Item::Kind::line;
        line.align = align;
        out.items.append(line);
        line = Item{};
        x = 0;
        lineOpen = false;
    };
    auto need = [&](qsizetype at, qsizetype n) {
        if (at + n <= bytes.size())
            return true;
        out.errors << QStringLiteral("truncated command at %1").arg(at);
        return false;
    };
    auto u8 = [&](qsizetype at) { return quint8(bytes.at(at)); };

    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = u8(i);
        if (b == 0x0a) {
            endLine();
            ++i;
        } else if (b == 0x1b) {
            if (!need(i, 2))
                break;
            const char c = bytes.at(i + 1);
            if (c == '@') {
                reset();
                i += 2;
            } else if (c == '$' && need(i, 4)) {
                x = u8(i + 2) | (u8(i + 3) << 8);
                i += 4;
            } else if (c == 'a' && need(i, 3)) {
                align = u8(i + 2) == 1 ? Align::centre : u8(i + 2) == 2 ? Align::right : Align::left;
                i += 3;
            } else if (c == 'E' && need(i, 3)) {
                bold = u8(i + 2) & 1;
                i += 3;
            } else if (c == 'M' && need(i, 3)) {
                fontB = u8(i + 2) & 1;
                i += 3;
            } else if (c == 't' && need(i, 3)) {
                codePage = u8(i + 2);
                i += 3;
            } else if (c == 'd' && need(i, 3)) {
                Item feed;
                feed.kind = Item::Kind::feed;
                feed.count = u8(i + 2);
                out.items.append(feed);
                i += 3;
            } else {
                out.errors << QStringLiteral("unknown ESC %1 at %2").arg(int(quint8(c))).arg(i);
                break;
            }
        } else if (b == 0x1d) {
            if (!need(i, 2))
                break;
            const char c = bytes.at(i + 1);
            if (c == '!' && need(i, 3)) {
                doubleHeight = (u8(i + 2) & 0x0f) != 0;
                i += 3;
            } else if (c == 'V' && need(i, 3)) {
                Item cut;
                cut.kind = Item::Kind::cut;
                cut.count = u8(i + 2);
                out.items.append(cut);
                i += 3;
            } else if (c == '(' && need(i, 5) && bytes.at(i + 2) == 'k') {
                const int length = u8(i + 3) | (u8(i + 4) << 8);
                if (!need(i + 5, length) || length < 2)
                    break;
                const QByteArray body = bytes.mid(i + 5, length);
                if (body.at(0) != '1')
                    out.errors << QStringLiteral("GS ( k of symbol %1").arg(int(body.at(0)));
                switch (body.at(1)) {
                case 'A':
                    break;
                case 'C':
                    qrModule = (body.size() > 2 ? quint8(body.at(2)) : 0);
                    break;
                case 'E':
                    qrEcc = (body.size() > 2 ? quint8(body.at(2)) : 0);
                    break;
                case 'P':
                    qrData = body.mid(3);
                    break;
                case 'Q': {
                    Item qr;
                    qr.kind = Item::Kind::qr;
                    qr.align = align;
                    qr.qrData = qrData;
                    qr.qrModuleSize = qrModule;
                    qr.qrErrorCorrection = qrEcc;
                    out.items.append(qr);
                    break;
                }
                default:
                    out.errors << QStringLiteral("GS ( k function %1").arg(int(body.at(1)));
                }
                i += 5 + length;
            } else {
                out.errors << QStringLiteral("unknown GS %1 at %2").arg(int(quint8(c))).arg(i);
                break;
            }
        } else if (b == 0x1c) {
            if (!need(i, 2) || bytes.at(i + 1) != '.') {
                out.errors << QStringLiteral("unknown FS at %1").arg(i);
                break;
            }
            i += 2;
        } else if (b < 0x20 || b == 0x7f) {
            out.errors << QStringLiteral("control byte %1 at %2").arg(int(b)).arg(i);
            break;
        } else {
            qsizetype end = i;
            while (end < bytes.size() && u8(end) >= 0x20 && u8(end) != 0x7f)
                ++end;
            Segment s;
            s.x = x;
            s.bytes = bytes.mid(i, end - i);
            s.bold = bold;
            s.fontB = fontB;
            s.doubleHeight = doubleHeight;
            s.codePage = codePage;
            // Windows-1252 as the system's converter knows it, independent of the encoder
            // under test; any other table reads as ISO-8859-1.
            if (codePage == 16) {
                QStringDecoder decoder("windows-1252");
                s.text = decoder(s.bytes);
            } else {
                s.text = QString::fromLatin1(s.bytes);
            }
            x += int(s.bytes.size()) * characterDots(fontB);
            line.segments.append(s);
            lineOpen = true;
            i = end;
        }
    }
    if (lineOpen)
        out.errors << QStringLiteral("text without a final line feed");
    return out;
}

QList<EscPosDecoder::Item> EscPosDecoder::lines() const {
    QList<Item> out;
    for (const Item& item : items) {
        if (item.kind == Item::Kind::line)
            out.append(item);
    }
    return out;
}

QStringList EscPosDecoder::texts() const {
    QStringList out;
    for (const Item& item : lines())
        out << item.text();
    return out;
}

QList<EscPosDecoder::Item> EscPosDecoder::qrCodes() const {
    QList<Item> out;
    for (const Item& item : items) {
        if (item.kind == Item::Kind::qr)
            out.append(item);
    }
    return out;
}

bool EscPosDecoder::endsWithCut() const {
    const qsizetype n = items.size();
    if (n < 6 || items.last().kind != Item::Kind::cut || items.last().count != 48)
        return false;
    for (qsizetype k = n - 6; k < n - 1; ++k) {
        if (items[k].kind != Item::Kind::line || !items[k].segments.isEmpty())
            return false;
    }
    return true;
}
