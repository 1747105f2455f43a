/*
 * Splits a property stream into named values and writes it back, keeping every value byte for byte
 * except the "Datasets" and "Variables" lists, which become attribute lists that can be edited.
 * TStreamReader walks the tagged values, failing at the first bad byte and holding that error for
 * good. DecodePropData reads each name and either parses it with ReadEntryList or just skips the
 * value with the reader. EncodePropData writes saved raw bytes as they are and rebuilds parsed
 * lists from AttributeText. ParseAttributeText and AttributeText convert between an attribute list
 * and its name="value" text.
 */
#include "reports/engine/prop_data.h"

#include "reports/engine/template_codec.h"

#include <QRegularExpression>
#include <QtEndian>

namespace {

// Value types of the stream.
enum : unsigned char {
    // Each value starts with one of these type bytes; ValueAtDepth gives the size or layout that
    // follows each one, and any other byte is an error.
    vaNull = 0x00, vaList = 0x01, vaInt8 = 0x02, vaInt16 = 0x03, vaInt32 = 0x04, vaExtended = 0x05,
    vaString = 0x06, vaIdent = 0x07, vaFalse = 0x08, vaTrue = 0x09, vaBinary = 0x0A, vaSet = 0x0B,
    vaLString = 0x0C, vaNil = 0x0D, vaCollection = 0x0E, vaSingle = 0x0F, vaCurrency = 0x10, vaDate = 0x11,
    vaWString = 0x12, vaInt64 = 0x13, vaUTF8String = 0x14
};

// Reads by reference, so the byte array must outlive the reader. Once Error is set, Need refuses
// every read, so Byte, UInt32 and Raw give zero or empty and the caller's loops stop.
class TStreamReader
{
public:
    explicit TStreamReader(const QByteArray& b) : Bytes(b) {}

    bool AtEnd() const { return Pos >= Bytes.size(); }
    qsizetype Position() const { return Pos; }
    bool Failed() const { return !Error.isEmpty(); }
    QString Error;

    unsigned char Byte()
    {
        if (!Need(1))
            return 0;
        return static_cast<unsigned char>(Bytes[Pos++]);
    }
    unsigned char PeekByte() const { return AtEnd() ? 0 : static_cast<unsigned char>(Bytes[Pos]); }

    quint32 UInt32()
    {
        if (!Need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(Bytes.constData() + Pos);
        Pos += 4;
        return v;
    }

    // A negative or too-large length sets the error and gives an empty array rather than a short
    // one.
    QByteArray Raw(qint64 n)
    {
        if (n < 0 || !Need(n))
            return QByteArray();
        QByteArray r = Bytes.mid(Pos, n);
        Pos += n;
        return r;
    }

    // A 1-byte-length name (property names, identifiers).
    QString ShortString() { return DecodeWindows1251(Raw(Byte())); }

    // Skips one value; when it is a string, returns its text in `text`.
    bool Value(QString* text = nullptr)
    {
        // Lists inside lists recurse; past 64 levels the read stops instead of running out of
        // stack.
        if (++Depth > 64) {
            Error = QStringLiteral("слишком глубокая вложенность, байт %1").arg(Pos);
            return false;
        }
        const bool ok = ValueAtDepth(text);
        --Depth;
        return ok;
    }

    bool ValueAtDepth(QString* text)
    {
        const unsigned char type = Byte();
        switch (type) {
        // These types carry no payload, so only the type byte itself could have failed.
        case vaNull: case vaFalse: case vaTrue: case vaNil: return !Failed();
        case vaInt8: Raw(1); break;
        case vaInt16: Raw(2); break;
        case vaInt32: case vaSingle: Raw(4); break;
        case vaCurrency: case vaDate: case vaInt64: Raw(8); break;
        // An extended value takes ten bytes.
        case vaExtended: Raw(10); break;
        case vaString: case vaIdent: {
            const QString s = DecodeWindows1251(Raw(Byte()));
            if (text)
                *text = s;
            break;
        }
        case vaLString: {
            const QString s = DecodeWindows1251(Raw(UInt32()));
            if (text)
                *text = s;
            break;
        }
        case vaUTF8String: {
            const QString s = QString::fromUtf8(Raw(UInt32()));
            if (text)
                *text = s;
            break;
        }
        case vaWString: {
            // The length counts UTF-16 units, and it is multiplied in 64 bits so a huge count
            // cannot wrap around before Raw checks it.
            const QByteArray raw = Raw(qint64(UInt32()) * 2);
            if (text)
                *text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
            break;
        }
        case vaBinary: Raw(UInt32()); break;
        case vaSet:
            // Identifiers with a length byte each, closed by an empty one.
            for (unsigned char len = Byte(); !Failed() && len != 0; len = Byte())
                Raw(len);
            break;
        case vaList:
            // A list holds values until a vaNull byte; the Byte call after the loop consumes that
            // terminator.
            while (!Failed() && PeekByte() != vaNull)
                Value();
            Byte();
            break;
        case vaCollection:
            while (!Failed() && PeekByte() != vaNull)
                CollectionItem(nullptr);
            Byte();
            break;
        default:
            Error = QStringLiteral("неизвестный тип значения %1, байт %2").arg(type).arg(Pos - 1);
        }
        return !Failed();
    }

    // One item of a collection: optional index, then a list of (name, value) pairs.
    void CollectionItem(TAttributeList* attributes)
    {
        // An integer item index is skipped; it does not go into the attributes.
        const unsigned char t = PeekByte();
        if (t == vaInt8 || t == vaInt16 || t == vaInt32)
            Value();
        if (Byte() != vaList) {
            Error = QStringLiteral("элемент коллекции вне списка, байт %1").arg(Pos - 1);
            return;
        }
        while (!Failed() && PeekByte() != vaNull) {
            const QString name = ShortString();
            QString text;
            // A value that is not a string leaves `text` empty, so such attributes are stored with
            // empty text.
            Value(&text);
            if (attributes)
                attributes->emplace_back(name, text);
        }
        Byte();
    }

private:
    // Checks that n more bytes are there; e.g. at Pos 10 in 12 bytes, Need(4) fails and sets the
    // error.
    bool Need(qint64 n)
    {
        if (Failed())
            return false;
        if (Pos + n > Bytes.size()) {
            Error = QStringLiteral("данные обрываются внутри значения");
            return false;
        }
        return true;
    }

    const QByteArray& Bytes;
    qsizetype Pos = 0;
    int Depth = 0;
};

// Reads a list of entries: each entry a list of strings (their concatenation is the
// attribute text), a bare string, or the collection form of the oldest files.
bool ReadEntryList(TStreamReader& r, std::vector<TAttributeList>* items)
{
    // Old files give collection items whose named values are the attributes directly; newer files
    // give a list whose entries are attribute text.
    const unsigned char type = r.Byte();
    if (type == vaCollection) {
        while (!r.Failed() && r.PeekByte() != vaNull) {
            TAttributeList attrs;
            r.CollectionItem(&attrs);
            items->push_back(std::move(attrs));
        }
        r.Byte();
        return !r.Failed();
    }
    if (type != vaList) {
        r.Error = QStringLiteral("ожидался список");
        return false;
    }
    while (!r.Failed() && r.PeekByte() != vaNull) {
        QString text;
        // An entry that is itself a list is joined from its string parts in order, e.g. ' a="1"'
        // and ' b="2"' parse as both attributes.
        if (r.PeekByte() == vaList) {
            r.Byte();
            while (!r.Failed() && r.PeekByte() != vaNull) {
                QString part;
                r.Value(&part);
                text += part;
            }
            r.Byte();
        } else {
            r.Value(&text);
        }
        items->push_back(ParseAttributeText(text));
    }
    r.Byte();
    return !r.Failed();
}

// Pure ASCII goes as vaLString with a byte count, e.g. "ab" becomes 0x0C, 02 00 00 00, 'a', 'b';
// anything else goes as vaWString with a count of UTF-16 units followed by each unit in
// little-endian order.
void PutString(QByteArray& out, const QString& s)
{
    bool ascii = true;
    for (const QChar c : s)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    char len[4];
    if (ascii) {
        const QByteArray bytes = s.toLatin1();
        out.append(char(vaLString));
        qToLittleEndian<quint32>(quint32(bytes.size()), len);
        out.append(len, 4);
        out.append(bytes);
    } else {
        out.append(char(vaWString));
        qToLittleEndian<quint32>(quint32(s.size()), len);
        out.append(len, 4);
        for (const QChar c : s) {
            char unit[2];
            qToLittleEndian<quint16>(c.unicode(), unit);
            out.append(unit, 2);
        }
    }
}

// Replaces numeric references in decimal or hex and the five named XML entities; e.g.
// "x&amp;y&#65;" gives "x&yA".
QString DecodeEntities(const QString& s)
{
    if (!s.contains(QLatin1Char('&')))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
            if (semi > i) {
                const QString ent = s.mid(i + 1, semi - i - 1);
                QString rep;
                if (ent.startsWith(QLatin1String("#x")) || ent.startsWith(QLatin1String("#X"))) {
                    bool ok = false;
                    const uint code = ent.mid(2).toUInt(&ok, 16);
                    if (ok)
                        rep = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                } else if (ent.startsWith(QLatin1Char('#'))) {
                    bool ok = false;
                    const uint code = ent.mid(1).toUInt(&ok, 10);
                    if (ok)
                        rep = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                } else if (ent == QLatin1String("quot")) {
                    rep = QStringLiteral("\"");
                } else if (ent == QLatin1String("amp")) {
                    rep = QStringLiteral("&");
                } else if (ent == QLatin1String("lt")) {
                    rep = QStringLiteral("<");
                } else if (ent == QLatin1String("gt")) {
                    rep = QStringLiteral(">");
                } else if (ent == QLatin1String("apos")) {
                    rep = QStringLiteral("'");
                }
                // An unknown name or unreadable number leaves rep empty, so the '&' is copied as
                // is and the rest of the text is scanned as usual.
                if (!rep.isEmpty()) {
                    out += rep;
                    i = semi;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

// Linear search; gives the first pair with that name, or null when none matches.
TPropPair* TPropData::Find(QStringView name)
{
    for (auto& p : Pairs)
        if (p.Name == name)
            return &p;
    return nullptr;
}

bool DecodePropData(const QByteArray& bytes, TPropData* out, QString* error)
{
    TStreamReader r(bytes);
    out->Pairs.clear();
    // A zero byte where a name would begin ends the properties, just as the end of the data does.
    while (!r.AtEnd() && r.PeekByte() != 0) {
        TPropPair pair;
        pair.Name = r.ShortString();
        // Marks where the value starts after the name, so RawValue below covers the type byte and
        // the whole payload.
        const qsizetype start = r.Position();
        // Only these two names are parsed into items; every other value is skipped and kept as raw
        // bytes.
        if (pair.Name == QLatin1String("Datasets") || pair.Name == QLatin1String("Variables")) {
            pair.Decoded = ReadEntryList(r, &pair.Items);
            if (!pair.Decoded && r.Error.isEmpty())
                r.Error = QStringLiteral("поврежденный список");
        } else {
            r.Value();
        }
        if (r.Failed()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(pair.Name, r.Error);
            return false;
        }
        // Saved even for parsed lists, though EncodePropData uses it only for pairs whose Decoded
        // is false.
        pair.RawValue = bytes.mid(start, r.Position() - start);
        out->Pairs.push_back(std::move(pair));
    }
    return true;
}

QByteArray EncodePropData(const TPropData& data)
{
    QByteArray out;
    for (const TPropPair& p : data.Pairs) {
        // The name is written as a single length byte followed by its Latin-1 bytes, like
        // ShortString reads it.
        const QByteArray name = p.Name.toLatin1();
        out.append(char(name.size()));
        out.append(name);
        if (!p.Decoded) {
            out.append(p.RawValue);
            continue;
        }
        // A parsed list is always written in the newer form: each item becomes a list holding one
        // string of its attribute text, so old collection input comes back out in this list form.
        out.append(char(vaList));
        for (const TAttributeList& item : p.Items) {
            out.append(char(vaList));
            PutString(out, AttributeText(item));
            out.append(char(vaNull));
        }
        out.append(char(vaNull));
    }
    return out;
}

TAttributeList ParseAttributeText(const QString& text)
{
    // Matches name="value" with no quotes inside the value, e.g. ' a="1" b = "x"' gives (a, 1) and
    // (b, x); any text between matches is ignored.
    static const QRegularExpression attr(QStringLiteral("([^\\s=\"]+)\\s*=\\s*\"([^\"]*)\""));
    TAttributeList list;
    for (auto it = attr.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        list.emplace_back(m.captured(1), DecodeEntities(m.captured(2)));
    }
    return list;
}

QString AttributeText(const TAttributeList& attributes)
{
    QString s;
    // Each attribute is written with a leading space and its value escaped, so ParseAttributeText
    // can read the text back.
    for (const auto& [name, value] : attributes)
        s += QStringLiteral(" %1=\"%2\"").arg(name, EscapeTemplateAttribute(value));
    return s;
}
