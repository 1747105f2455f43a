#include "reports/engine/prepared_file.h"

#include "reports/engine/engine_texts.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace {

// The file starts with this signature and a format version; the rest is a Qt data
// stream of a fixed stream version, so the file reads the same on every Qt 6.
constexpr char kSignature[] = "PELICOR PREPARED REPORT\n";
// Version 2 added the vector drawing of pictures.
constexpr quint32 kFormatVersion = 2;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Bounds against a damaged file asking for absurd amounts of memory; far above any
// protocol the layout can produce.
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxObjectsPerPage = 1000000;
constexpr quint32 kMaxWarnings = 100000;

template <typename Enum>
void WriteEnum(QDataStream& out, Enum value)
{
    out << qint32(value);
}

// Reads an enumeration stored as its number; a number outside [0, last] marks the
// stream as corrupt.
template <typename Enum>
void ReadEnum(QDataStream& in, Enum& value, Enum last)
{
    qint32 n = 0;
    in >> n;
    if (n < 0 || n > qint32(last))
        in.setStatus(QDataStream::ReadCorruptData);
    else
        value = Enum(n);
}

void WriteObject(QDataStream& out, const TPreparedObject& o)
{
    WriteEnum(out, o.Kind);
    out << o.Name << o.Rect << o.Text << o.Font << o.TextColor;
    WriteEnum(out, o.HAlign);
    WriteEnum(out, o.VAlign);
    out << o.WordWrap << o.GapX << o.GapY << o.LineSpacing << qint32(o.Rotation);
    out << qint32(o.Frame.Sides) << o.Frame.Width << o.Frame.Color;
    WriteEnum(out, o.Frame.Style);
    out << o.Fill << o.Line;
    WriteEnum(out, o.Shape);
    out << o.Curve << o.Image << o.Vector;
}

void ReadObject(QDataStream& in, TPreparedObject& o, quint32 version)
{
    ReadEnum(in, o.Kind, TPreparedKind::Placeholder);
    in >> o.Name >> o.Rect >> o.Text >> o.Font >> o.TextColor;
    ReadEnum(in, o.HAlign, THAlign::Block);
    ReadEnum(in, o.VAlign, TVAlign::Bottom);
    qint32 rotation = 0, sides = 0;
    in >> o.WordWrap >> o.GapX >> o.GapY >> o.LineSpacing >> rotation;
    in >> sides >> o.Frame.Width >> o.Frame.Color;
    o.Rotation = rotation;
    o.Frame.Sides = sides;
    ReadEnum(in, o.Frame.Style, TFrameStyle::Double);
    in >> o.Fill >> o.Line;
    ReadEnum(in, o.Shape, TShapeKind::Diagonal2);
    in >> o.Curve >> o.Image;
    if (version >= 2)
        in >> o.Vector;
}

// A count followed by that many items; a count above `limit` marks the stream corrupt.
bool ReadCount(QDataStream& in, quint32 limit, quint32& count)
{
    in >> count;
    if (in.status() == QDataStream::Ok && count > limit)
        in.setStatus(QDataStream::ReadCorruptData);
    return in.status() == QDataStream::Ok;
}

// A paper side in mm as the layout can produce it: positive, finite, below ten metres.
bool SensiblePaper(double mm)
{
    return std::isfinite(mm) && mm > 0 && mm < 10000;
}

} // namespace

bool SavePreparedReport(const TPreparedReport& report, const QString& path, QString* error)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.write(kSignature, qint64(sizeof kSignature - 1));
        QDataStream out(&file);
        out.setVersion(kStreamVersion);
        out << kFormatVersion;
        out << report.Warnings << report.ContainsScript << quint32(report.Pages.size());
        for (const TPreparedPage& page : report.Pages) {
            out << page.PaperWidthMm << page.PaperHeightMm << page.Landscape << quint32(page.Objects.size());
            for (const TPreparedObject& o : page.Objects)
                WriteObject(out, o);
        }
        written = out.status() == QDataStream::Ok && file.commit();
    }
    if (!written && error)
        *error = EngineText::FileUnwritable(path, EngineText::FileErrorReason(file, true));
    return written;
}

bool LoadPreparedReport(const QString& path, TPreparedReport* report, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(EngineText::PreparedUnreadable(path, EngineText::FileErrorReason(file)));
    if (file.read(qint64(sizeof kSignature - 1)) != QByteArray(kSignature))
        return fail(EngineText::NotAPreparedReport(path));
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    quint32 version = 0;
    in >> version;
    if (in.status() == QDataStream::Ok && version > kFormatVersion)
        return fail(EngineText::PreparedFromLaterVersion(path));

    TPreparedReport read;
    quint32 pageCount = 0, warningCount = 0;
    // The warnings are a string list: its count comes first and is bounded like the rest.
    const qint64 listStart = file.pos();
    if (ReadCount(in, kMaxWarnings, warningCount)) {
        file.seek(listStart);
        in >> read.Warnings >> read.ContainsScript;
    }
    if (ReadCount(in, kMaxPages, pageCount)) {
        read.Pages.reserve(pageCount);
        for (quint32 p = 0; p < pageCount && in.status() == QDataStream::Ok; ++p) {
            TPreparedPage page;
            quint32 objectCount = 0;
            in >> page.PaperWidthMm >> page.PaperHeightMm >> page.Landscape;
            if (!SensiblePaper(page.PaperWidthMm) || !SensiblePaper(page.PaperHeightMm))
                in.setStatus(QDataStream::ReadCorruptData);
            if (!ReadCount(in, kMaxObjectsPerPage, objectCount))
                break;
            for (quint32 i = 0; i < objectCount && in.status() == QDataStream::Ok; ++i) {
                TPreparedObject o;
                ReadObject(in, o, version);
                page.Objects.push_back(std::move(o));
            }
            read.Pages.push_back(std::move(page));
        }
    }
    // A sound file ends exactly after the last page.
    if (in.status() != QDataStream::Ok || !in.atEnd() || version == 0)
        return fail(EngineText::PreparedDamaged(path));
    if (report)
        *report = std::move(read);
    return true;
}
