#include "reports/engine/render.h"

#include "reports/engine/engine_texts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <map>

QFont MakeReportFont(const TTemplateFont& f)
{
    // Families templates name, to the faces with the same metrics that we ship with.
    static const QHash<QString, QString> faces = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("microsoft sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    QFont font;
    const QString mapped = faces.value(f.Name.trimmed().toLower());
    font.setFamilies(mapped.isEmpty() ? QStringList{f.Name, QStringLiteral("Liberation Sans")}
                                      : QStringList{mapped, f.Name});
    // A negative height is the em height; a positive one the cell height (about 1.15 em).
    const int px = f.Height < 0 ? -f.Height : std::max(1, int(std::lround(f.Height / 1.15)));
    font.setPixelSize(std::clamp(px, 1, 2000));
    font.setBold(f.Style & FontBold);
    font.setItalic(f.Style & FontItalic);
    font.setUnderline(f.Style & FontUnderline);
    font.setStrikeOut(f.Style & FontStrikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// Qt looks for the end of the word on every line it breaks inside that word, so laying
// out one long unbroken word (a pasted hash, a row of underscores) costs time growing with
// the square of its length. Words longer than any line get a break opportunity (a
// zero-width space) every 64 characters; ordinary words are left as they are.
QString WithBreaksInLongWords(const QString& text)
{
    constexpr qsizetype kRun = 64;
    qsizetype run = 0;
    bool any = false;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kRun) {
            any = true;
            break;
        }
    }
    if (!any)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / kRun + 1);
    run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
        if (!c.isSpace())
            ++run;
        out += c;
    }
    return out;
}

// Lays the memo's text out in `width`; returns the height of the text lines.
double LayOutText(QTextLayout& layout, const TPreparedObject& m, double width)
{
    QString text = m.Text;
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (m.WordWrap)
        text = WithBreaksInLongWords(text);
    layout.setText(text);
    layout.setFont(m.Font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(m.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    switch (m.HAlign) {
    case THAlign::Left: option.setAlignment(Qt::AlignLeft); break;
    case THAlign::Center: option.setAlignment(Qt::AlignHCenter); break;
    case THAlign::Right: option.setAlignment(Qt::AlignRight); break;
    case THAlign::Block: option.setAlignment(Qt::AlignJustify); break;
    }
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        if (lines > 0)
            y += m.LineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.ascent() + line.descent();
        ++lines;
    }
    layout.endLayout();
    return y;
}

Qt::PenStyle PenStyle(TFrameStyle s)
{
    switch (s) {
    case TFrameStyle::Dash: return Qt::DashLine;
    case TFrameStyle::Dot: return Qt::DotLine;
    case TFrameStyle::DashDot: return Qt::DashDotLine;
    case TFrameStyle::DashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QPen FramePen(const TTemplateFrame& f)
{
    if (!f.Color.isValid())
        return QPen(Qt::NoPen);
    QPen pen(f.Color, std::max(0.1, f.Width), PenStyle(f.Style));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void PaintFrame(QPainter& p, const TPreparedObject& o)
{
    const TTemplateFrame& f = o.Frame;
    if (f.Sides == 0 || !f.Color.isValid())
        return;
    p.setPen(FramePen(f));
    const QRectF r = o.Rect;
    const auto side = [&](int bit, QLineF line, QPointF inward) {
        if (!(f.Sides & bit))
            return;
        p.drawLine(line);
        if (f.Style == TFrameStyle::Double)
            p.drawLine(line.translated(inward * (f.Width * 2)));
    };
    side(FrameLeft, QLineF(r.topLeft(), r.bottomLeft()), QPointF(1, 0));
    side(FrameRight, QLineF(r.topRight(), r.bottomRight()), QPointF(-1, 0));
    side(FrameTop, QLineF(r.topLeft(), r.topRight()), QPointF(0, 1));
    side(FrameBottom, QLineF(r.bottomLeft(), r.bottomRight()), QPointF(0, -1));
}

void PaintText(QPainter& p, const TPreparedObject& o)
{
    if (o.Text.isEmpty())
        return;
    const bool rotated = o.Rotation % 360 != 0;
    QRectF box = o.Rect;
    p.save();
    if (rotated) {
        // Lay the text out in the rotated box, then turn the painter.
        const int r = ((o.Rotation % 360) + 360) % 360;
        p.translate(box.center());
        p.rotate(-r);
        if (r == 90 || r == 270)
            box = QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width());
        else
            box = QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    }
    const double width = box.width() - 2 * o.GapX;
    QTextLayout layout;
    const double textHeight = LayOutText(layout, o, width);
    double y = box.top() + o.GapY;
    if (o.VAlign == TVAlign::Center)
        y = box.top() + (box.height() - textHeight) / 2;
    else if (o.VAlign == TVAlign::Bottom)
        y = box.bottom() - o.GapY - textHeight;
    const bool overflows = textHeight > box.height() - 2 * o.GapY + 0.5 ||
                           (!o.WordWrap && layout.boundingRect().width() > width + 0.5);
    if (overflows || rotated)
        p.setClipRect(box, Qt::IntersectClip);
    p.setPen(o.TextColor);
    layout.draw(&p, QPointF(box.left() + o.GapX, y));
    p.restore();
}

void PaintShape(QPainter& p, const TPreparedObject& o)
{
    p.setPen(FramePen(o.Frame));
    p.setBrush(o.Fill.isValid() ? QBrush(o.Fill) : QBrush(Qt::NoBrush));
    const QRectF r = o.Rect;
    switch (o.Shape) {
    case TShapeKind::Rectangle: p.drawRect(r); break;
    case TShapeKind::RoundRectangle: {
        const double radius = o.Curve > 0 ? o.Curve * 2 : std::min(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case TShapeKind::Ellipse: p.drawEllipse(r); break;
    case TShapeKind::Triangle: {
        const QPointF pts[] = {QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
        break;
    }
    case TShapeKind::Diamond: {
        const QPointF pts[] = {QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                               QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())};
        p.drawPolygon(pts, 4);
        break;
    }
    case TShapeKind::Diagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case TShapeKind::Diagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
    }
}

// A picture of drawing commands laid into `target`: replayed as vectors where the device
// has the resolution the picture was recorded at (the preview). Elsewhere (a PDF writer, a
// printer at hundreds of dpi) a replay rescales by the device's resolution, and not all
// commands alike (shapes are scaled, text outlines are not), so the chart came out several
// times its frame; there it is drawn at the device's resolution, at most 300 dpi, into an
// image of the target's size, which keeps its size on every device.
void PaintVector(QPainter& p, const QPicture& picture, const QRectF& bounds, const QRectF& target)
{
    const QPaintDevice* device = p.device();
    const bool sameResolution = !device || (device->logicalDpiX() == picture.logicalDpiX() &&
                                            device->logicalDpiY() == picture.logicalDpiY());
    if (sameResolution) {
        p.save();
        p.translate(target.topLeft());
        p.scale(target.width() / bounds.width(), target.height() / bounds.height());
        p.translate(-bounds.topLeft());
        p.drawPicture(QPointF(0, 0), picture);
        p.restore();
        return;
    }
    const double dpi = std::clamp(double(device->logicalDpiX()), 96.0, 300.0);
    const QSize pixels = (target.size() * dpi / 96.0).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Recorded and replayed at the same resolution: the image adds no scaling of its own.
    image.setDotsPerMeterX(int(std::lround(picture.logicalDpiX() / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(picture.logicalDpiY() / 0.0254)));
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(pixels.width() / bounds.width(), pixels.height() / bounds.height());
        painter.translate(-bounds.topLeft());
        painter.drawPicture(QPointF(0, 0), picture);
    }
    p.drawImage(target, image);
}

void PaintPicture(QPainter& p, const TPreparedObject& o)
{
    // A picture never paints outside its object, whatever it holds.
    p.save();
    p.setClipRect(o.Rect, Qt::IntersectClip);
    if (!o.Vector.isNull()) {
        // Scaled as a whole into the object, keeping its proportions.
        const QRectF bounds = o.Vector.boundingRect();
        if (!bounds.isEmpty()) {
            QSizeF size = bounds.size();
            size.scale(o.Rect.size(), Qt::KeepAspectRatio);
            PaintVector(p, o.Vector, bounds,
                        QRectF(o.Rect.center() - QPointF(size.width() / 2, size.height() / 2), size));
        }
    } else if (!o.Image.isNull()) {
        QSizeF size = o.Image.size();
        size.scale(o.Rect.size(), Qt::KeepAspectRatio);
        const QRectF target(o.Rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.drawImage(target, o.Image);
    }
    p.restore();
}

void PaintPlaceholder(QPainter& p, const TPreparedObject& o)
{
    p.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(o.Rect);
    TPreparedObject label = o;
    label.HAlign = THAlign::Center;
    label.VAlign = TVAlign::Center;
    label.TextColor = QColor(96, 96, 96);
    PaintText(p, label);
}

} // namespace

double MeasureTextHeight(const TPreparedObject& memo, double width)
{
    if (memo.Text.isEmpty())
        return 2 * memo.GapY;
    QTextLayout layout;
    return LayOutText(layout, memo, width - 2 * memo.GapX) + 2 * memo.GapY;
}

void PaintPage(QPainter& painter, const TPreparedPage& page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TPreparedObject& o : page.Objects) {
        switch (o.Kind) {
        case TPreparedKind::Text:
            if (o.Fill.isValid())
                painter.fillRect(o.Rect, o.Fill);
            PaintText(painter, o);
            PaintFrame(painter, o);
            break;
        case TPreparedKind::Line:
            painter.setPen(FramePen(o.Frame));
            painter.drawLine(o.Line);
            break;
        case TPreparedKind::Shape:
            PaintShape(painter, o);
            break;
        case TPreparedKind::Picture:
            if (o.Fill.isValid())
                painter.fillRect(o.Rect, o.Fill);
            PaintPicture(painter, o);
            PaintFrame(painter, o);
            break;
        case TPreparedKind::Placeholder:
            PaintPlaceholder(painter, o);
            break;
        }
    }
    painter.restore();
}

namespace {

QPageLayout PageLayoutOf(const TPreparedPage& page)
{
    const bool landscape = page.PaperWidthMm > page.PaperHeightMm;
    const QSizeF portrait = landscape ? QSizeF(page.PaperHeightMm, page.PaperWidthMm)
                                      : QSizeF(page.PaperWidthMm, page.PaperHeightMm);
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    // The painter starts at the paper's corner also on printers that keep a margin.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

bool PaintReport(const TPreparedReport& report, QPagedPaintDevice& device, int from, int to)
{
    const int last = to < 0 ? report.PageCount() - 1 : std::min(to, report.PageCount() - 1);
    if (from < 0 || from > last)
        return false;
    device.setPageLayout(PageLayoutOf(report.Pages[size_t(from)]));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int i = from; i <= last; ++i) {
        const TPreparedPage& page = report.Pages[size_t(i)];
        if (i > from) {
            device.setPageLayout(PageLayoutOf(page));
            device.newPage();
        }
        painter.save();
        // The painter starts at the paper corner (no margins); one unit is 1/96 inch.
        painter.scale(device.logicalDpiX() / 96.0, device.logicalDpiY() / 96.0);
        PaintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

QString FileNameFit(const QString& name)
{
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    QString fit = QString(name).replace(unfit, QStringLiteral("-"));
    // A name of dots only ("." or "..") would name a folder; blanks at the ends are lost.
    while (!fit.isEmpty() && (fit.front().isSpace() || fit.front() == QLatin1Char('.')))
        fit.remove(0, 1);
    while (!fit.isEmpty() && (fit.back().isSpace() || fit.back() == QLatin1Char('.')))
        fit.chop(1);
    return fit;
}

bool ExportPdf(const TPreparedReport& report, const QString& path, QString* error, const QString& title)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = EngineText::FileUnwritable(path, EngineText::FileErrorReason(file, true));
        return false;
    }
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Pelicor"));
        writer.setTitle(title);
        if (report.Pages.empty()) {
            // An empty report still makes a valid document of one blank page.
            QPainter p(&writer);
            painted = p.end();
        } else {
            painted = PaintReport(report, writer);
        }
    }
    if (!painted || !file.commit()) {
        if (error)
            *error = EngineText::FileUnwritable(path, painted ? EngineText::FileErrorReason(file, true)
                                                              : QStringLiteral("страницы PDF не построены"));
        return false;
    }
    return true;
}

// --- CSV and text ------------------------------------------------------------------------

namespace {

// Text objects of a page grouped into rows by their top edge, each row by left edge.
std::vector<std::vector<const TPreparedObject*>> Rows(const TPreparedPage& page)
{
    std::vector<const TPreparedObject*> texts;
    for (const TPreparedObject& o : page.Objects)
        if (o.Kind == TPreparedKind::Text)
            texts.push_back(&o);
    std::stable_sort(texts.begin(), texts.end(), [](const auto* a, const auto* b) {
        const double ta = std::round(a->Rect.top()), tb = std::round(b->Rect.top());
        return ta != tb ? ta < tb : a->Rect.left() < b->Rect.left();
    });
    std::vector<std::vector<const TPreparedObject*>> rows;
    double rowTop = -1e9;
    for (const auto* o : texts) {
        if (rows.empty() || std::abs(o->Rect.top() - rowTop) > 1.0) {
            rows.emplace_back();
            rowTop = o->Rect.top();
        }
        rows.back().push_back(o);
    }
    return rows;
}

QString CsvCell(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return t;
}

bool WriteTextFile(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = EngineText::FileUnwritable(path, EngineText::FileErrorReason(file, true));
        return false;
    }
    return true;
}

} // namespace

QString CsvText(const TPreparedReport& report)
{
    // One line per row of objects and one cell per object, left to right: a table keeps
    // its columns (every row of it has the same objects) and no spacer columns appear.
    // Numbers take the decimal comma, so a spreadsheet in Russian reads them as numbers.
    static const QRegularExpression number(QStringLiteral("^[-+−]?\\d+\\.\\d+$"));
    QString out;
    for (const TPreparedPage& page : report.Pages)
        for (const auto& row : Rows(page)) {
            QStringList cells;
            for (const auto* o : row) {
                QString text = QString(o->Text).remove(QLatin1Char('\r')).trimmed();
                if (number.match(text).hasMatch())
                    text.replace(QLatin1Char('.'), QLatin1Char(','));
                cells << text;
            }
            while (!cells.isEmpty() && cells.back().isEmpty())
                cells.removeLast();
            if (cells.isEmpty())
                continue;
            for (QString& c : cells)
                c = CsvCell(c);
            out += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        }
    return out;
}

namespace {

// A paragraph broken into lines of at most `width` characters at spaces; a word is never
// cut (the caller makes the width at least as wide as the longest word). Each character
// is looked at a bounded number of times, so a long text costs linear time.
QStringList WrapWords(const QString& para, qsizetype width)
{
    QStringList lines;
    qsizetype at = 0;
    const qsizetype n = para.size();
    while (at < n && para[at] == QLatin1Char(' '))
        ++at;
    while (n - at > width) {
        qsizetype cut = at + width;
        while (cut > at && para[cut] != QLatin1Char(' '))
            --cut;
        if (cut == at) {
            // A word longer than the line: it goes whole to a line of its own.
            cut = at + width;
            while (cut < n && para[cut] != QLatin1Char(' '))
                ++cut;
        }
        lines << para.mid(at, cut - at);
        at = cut;
        while (at < n && para[at] == QLatin1Char(' '))
            ++at;
    }
    if (at < n || lines.isEmpty())
        lines << para.mid(at);
    return lines;
}

qsizetype LongestWord(const QString& text)
{
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

QString PlainText(const TPreparedReport& report)
{
    constexpr double kCharWidth = 7.2;   // about 100 characters across an A4 page
    QString out;
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        const auto rows = Rows(report.Pages[p]);
        // Columns count from the leftmost text of the page, not from the paper edge.
        double origin = 1e9;
        for (const auto& row : rows)
            for (const auto* o : row)
                origin = std::min(origin, o->Rect.left());
        // Each object's width in characters: as designed, or wider when a word of its
        // text needs it (words are kept whole).
        QHash<const TPreparedObject*, qsizetype> widths;
        std::map<long, qsizetype> starts;   // left edge (px) -> first character
        for (const auto& row : rows)
            for (const auto* o : row) {
                const qsizetype designed = std::max(1, int(std::lround(o->Rect.width() / kCharWidth)) - 1);
                qsizetype width = designed;
                const QString text = QString(o->Text).remove(QLatin1Char('\r'));
                for (const QString& para : text.split(QLatin1Char('\n')))
                    width = std::max(width, o->WordWrap ? LongestWord(para) : para.size());
                widths.insert(o, width);
                starts.emplace(std::lround(o->Rect.left()),
                               std::max(0, int(std::lround((o->Rect.left() - origin) / kCharWidth))));
            }
        // A column starts clear of every object that ends left of it, so columns never run
        // into each other when a text needed more room than designed.
        for (auto& [left, start] : starts)
            for (const auto& row : rows)
                for (const auto* o : row) {
                    const long ownLeft = std::lround(o->Rect.left());
                    if (ownLeft < left && o->Rect.right() <= double(left) + 1.0)
                        start = std::max(start, starts[ownLeft] + widths.value(o) + 1);
                }
        for (const auto& row : rows) {
            std::vector<QString> lines;
            for (const auto* o : row) {
                const qsizetype col = starts[std::lround(o->Rect.left())];
                const qsizetype width = widths.value(o);
                QStringList parts;
                for (const QString& para : QString(o->Text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
                    parts << (o->WordWrap ? WrapWords(para, width) : QStringList{para});
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    QString text = parts[i];
                    if (o->HAlign == THAlign::Right && text.size() < width)
                        text = text.rightJustified(width);
                    else if (o->HAlign == THAlign::Center && text.size() < width)
                        text = QString((width - text.size()) / 2, QLatin1Char(' ')) + text;
                    if (lines.size() <= size_t(i))
                        lines.resize(size_t(i) + 1);
                    QString& line = lines[size_t(i)];
                    if (line.size() < col)
                        line = line.leftJustified(col);
                    line = line.left(col) + text + line.mid(col + text.size());
                }
            }
            for (QString& line : lines) {
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                out += line + QLatin1Char('\n');
            }
        }
    }
    return out;
}

bool ExportCsv(const TPreparedReport& report, const QString& path, QString* error)
{
    // The byte-order mark tells a spreadsheet the file is UTF-8 (without it Excel in
    // Russian reads the text as Windows-1251).
    return WriteTextFile(path, QChar(0xFEFF) + CsvText(report), error);
}

bool ExportText(const TPreparedReport& report, const QString& path, QString* error)
{
    return WriteTextFile(path, PlainText(report), error);
}
