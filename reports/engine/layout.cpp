// The band layout: compiles a template page into bands bound to data sets, walks the
// data, and places band instances on pages.

#include "reports/engine/engine_texts.h"
#include "reports/engine/expression.h"
#include "reports/engine/render.h"
#include "reports/engine/report.h"
#include "reports/engine/template_io.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>

namespace {

struct TView {
    const TTemplateView* Source = nullptr;
    TViewKind Kind = TViewKind::Memo;
    QRectF Rect;
    TTextTemplate Text;
    TDisplayFormat Format;
    bool HideZeros = false;
    TStretchMode Stretch = TStretchMode::DontStretch;
    TShiftMode Shift = TShiftMode::Always;
    bool PageDependent = false;
    QString PictureDataSet, PictureField;
    TPreparedObject Proto;   // everything that does not depend on the data
};

struct TBand {
    const TTemplateBand* Source = nullptr;
    TBandKind Kind = TBandKind::Unknown;
    QString Name;
    double Top = 0, Left = 0, Height = 0;
    bool Visible = true, Stretched = false, StartNewPage = false;
    bool PrintOnFirstPage = true, PrintOnLastPage = true, ReprintOnNewPage = false;
    bool PageDependent = false;
    std::vector<TView> Views;
    TBand* Child = nullptr;
    // Data bands
    int Level = 0;
    TReportDataSet* Set = nullptr;
    bool Unbound = false;       // names a data set that is not registered
    int RowCount = 0;
    bool PrintIfDetailEmpty = false;
    bool KeepTogether = false;
    TBand* Header = nullptr;
    TBand* Footer = nullptr;
    std::vector<TBand*> Details;
    std::vector<TBand*> Groups;          // group headers, outermost first
    std::vector<TBand*> GroupFooters;    // parallel to Groups; may hold nulls
    TExpression Condition;               // group headers
    int Line = 0;
};

struct TPage {
    const TTemplatePage* Source = nullptr;
    double PaperWidth = 210, PaperHeight = 297;
    double MarginLeft = 0, MarginTop = 0, PrintableHeight = 0;
    bool TitleBeforeHeader = false;
    std::deque<TBand> Bands;
    TBand* Title = nullptr;
    TBand* Summary = nullptr;
    TBand* PageHeader = nullptr;
    TBand* PageFooter = nullptr;
    std::vector<TBand*> Masters;
};

struct TInstance {
    std::vector<TPreparedObject> Objects;
    double Height = 0;
};

// The running state of one aggregate of a memo.
struct TAggregate {
    TAggregateReference Ref;
    QString Owner;            // the memo, for messages
    TBand* Holder = nullptr;  // the band whose memo shows it; printing it resets the value
    TBand* Target = nullptr;  // the data band whose rows are taken
    double Sum = 0;
    bool Integral = true;
    qlonglong Count = 0, Values = 0;
    QVariant Min, Max;

    void Reset()
    {
        Sum = 0;
        Integral = true;
        Count = Values = 0;
        Min = Max = QVariant();
    }
    QVariant Value() const
    {
        const QString& f = Ref.Function;
        if (f == QLatin1String("COUNT"))
            return Count;
        if (f == QLatin1String("SUM"))
            return Integral ? QVariant(qlonglong(Sum)) : QVariant(Sum);
        if (f == QLatin1String("AVG"))
            return Values ? QVariant(Sum / double(Values)) : QVariant();
        return f == QLatin1String("MIN") ? Min : Max;
    }
};

QImage ImageFromBytes(const QByteArray& bytes)
{
    // Embedded pictures sit behind a header that differs between versions: look for
    // the signature of a PNG, JPEG or BMP image.
    static const QByteArray signatures[] = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                            QByteArray("BM", 2)};
    for (const QByteArray& sig : signatures) {
        const qsizetype at = bytes.indexOf(sig);
        if (at >= 0) {
            QImage image;
            if (image.loadFromData(bytes.mid(at)))
                return image;
        }
    }
    return QImage();
}

class TRun;

class TRunContext final : public TExpressionContext
{
public:
    TRunContext(TRun& run) : Run(run) {}
    QVariant FieldValue(const QString& dataSet, const QString& field, bool* known) override;
    QVariant NameValue(const QString& name, bool* known) override;
    bool HasName(const QString& name) override;
    const TFormatSettings& Format() const override;
    QVariant AggregateValue(const void* id, bool* known) override;

private:
    TRun& Run;
    QHash<QString, TExpression> VariableExpressions;
    QSet<QString> Undeclared;
    int Depth = 0;
};

class TRun
{
public:
    TRun(TReport& report, bool counting, int totalPages)
        : Report(report), Counting(counting), TotalPages(totalPages), Context(*this)
    {
        Start = report.StartTime.isValid() ? report.StartTime : QDateTime::currentDateTime();
    }

    TPreparedReport Out;

    void Execute()
    {
        std::vector<TTemplatePage*> pages = Report.Template().Pages();
        if (pages.empty())
            Warn(EngineText::NoPages());
        for (TTemplatePage* source : pages) {
            if (Aborted)
                break;
            // A page without paper has nothing to print on; it is not guessed at.
            const double width = source->PaperWidth(), height = source->PaperHeight();
            if (!(width > 0) || !(height > 0)) {
                Warn(EngineText::BadPaperSize(source->Name(), width, height));
                continue;
            }
            TPage page;
            Compile(*source, page);
            RunPage(page);
        }
        if (Out.Pages.empty()) {
            TPreparedPage blank;
            if (!pages.empty() && pages.front()->PaperWidth() > 0 && pages.front()->PaperHeight() > 0) {
                blank.PaperWidthMm = pages.front()->PaperWidth();
                blank.PaperHeightMm = pages.front()->PaperHeight();
            }
            Out.Pages.push_back(blank);
        }
    }

    void Warn(const QString& text)
    {
        if (!WarningSet.contains(text)) {
            WarningSet.insert(text);
            Out.Warnings << text;
        }
    }

    TReport& Report;
    const bool Counting;         // first pass: only count the pages
    const int TotalPages;
    QDateTime Start;
    int PageNo = 0;
    std::vector<TBand*> ActiveData;   // data bands being run, innermost last
    std::deque<TAggregate> Aggregates;
    QHash<const void*, TAggregate*> AggregateById;

private:
    TRunContext Context;
    QSet<QString> WarningSet;
    TPage* Page = nullptr;
    TPreparedPage* Current = nullptr;
    double CurY = 0, Limit = 0;
    bool PageHasContent = false;
    bool Aborted = false;
    qint64 TotalRows = 0;
    std::vector<TBand*> Reprint;

    // The last band of the flow (with its child bands) placed on the current page, so that
    // the summary can take it along to a new page instead of standing there alone.
    struct TPlaced {
        bool Valid = false;
        size_t From = 0, To = 0;         // its objects on the current page
        double Top = 0, Height = 0;
        std::vector<TBand*> Headers;     // the headers a new page repeated at that time
    } LastPlaced;
    double FlowTop = 0;                  // where the flow starts below the page's headers

    // --- compiling ---------------------------------------------------------------------

    void CompileView(const TTemplateView& v, const TTemplateBand& band, const TTemplateFont& bandFont, TBand& b)
    {
        if (!v.Visible())
            return;
        TView view;
        view.Source = &v;
        view.Kind = v.Kind();
        view.Rect = v.Geometry();
        view.Proto = PreparedObjectOf(v, bandFont);
        TPreparedObject& o = view.Proto;
        view.Stretch = v.StretchMode();
        view.Shift = v.ShiftMode();
        switch (view.Kind) {
        case TViewKind::Memo: {
            // The text comes from the data on every run.
            o.Text.clear();
            view.Format = v.DisplayFormat();
            view.HideZeros = v.HideZeros();
            QString text = v.MemoText();
            if (!v.DataField().isEmpty()) {
                const QString ds = v.DataSetName().isEmpty() ? band.DataSetName() : v.DataSetName();
                text = QStringLiteral("[%1.\"%2\"]").arg(ds, v.DataField());
            }
            text.remove(QLatin1Char('\r'));
            view.Text = TTextTemplate::Parse(text);
            if (!view.Text.Unterminated.isEmpty())
                Warn(EngineText::UnterminatedBracket(o.Name, view.Text.Unterminated));
            for (const auto& part : view.Text.Parts) {
                if (!part.IsExpression)
                    continue;
                view.PageDependent |= part.Expression.UsesPageNumbers();
                for (const TAggregateReference& ref : part.Expression.Aggregates()) {
                    TAggregate& a = Aggregates.emplace_back();
                    a.Ref = ref;
                    a.Owner = o.Name;
                    a.Holder = &b;
                    AggregateById.insert(ref.Id, &a);
                }
                if (!part.Expression.IsParsed() && !Context.HasName(part.Literal.trimmed()))
                    Warn(EngineText::BadExpression(o.Name, part.Literal, part.Expression.ParseError()));
            }
            break;
        }
        case TViewKind::Picture:
            if (!v.DataField().isEmpty()) {
                view.PictureDataSet = v.DataSetName().isEmpty() ? band.DataSetName() : v.DataSetName();
                view.PictureField = v.DataField();
            }
            break;
        case TViewKind::Other:
            Warn(EngineText::UnsupportedObject(o.Name, v.ClassName()));
            break;
        case TViewKind::Line:
        case TViewKind::Shape:
            break;
        }
        b.PageDependent |= view.PageDependent;
        b.Views.push_back(std::move(view));
    }

    // The display name a band binds to; a band that names only the component finds
    // the display name through the template's list of data sets.
    QString BandDataSetName(const TTemplateBand& band) const
    {
        if (!band.DataSetName().isEmpty())
            return band.DataSetName();
        const QString component = band.Attr(u"DataSet");
        if (component.isEmpty())
            return QString();
        for (const TTemplateListItem& item : Report.Template().DataSetList)
            if (item.Get(u"DataSet") == component)
                return item.Get(u"DataSetName");
        return component;
    }

    // A template page becomes bands in its own steps: the paper, the bands as read, the
    // child links (cycles cut), each band in its place, the aggregates bound to the data
    // bands they count, and the group footers paired with their headers.
    void Compile(const TTemplatePage& source, TPage& page)
    {
        CompilePaper(source, page);
        const std::vector<TBand*> ordered = ReadBands(source, page);
        const QSet<const TBand*> referenced = LinkChildren(ordered);
        CutChildCycles(ordered);
        const std::vector<std::pair<TBand*, TBand*>> groupFooters = PlaceBands(ordered, referenced, page);
        BindAggregates(ordered, page);
        PairGroupFooters(ordered, groupFooters);
    }

    void CompilePaper(const TTemplatePage& source, TPage& page)
    {
        page.Source = &source;
        // Paper from 1 cm to 5 m, margins inside it: a page always has room to print on.
        page.PaperWidth = std::clamp(source.PaperWidth(), 10.0, 5000.0);
        page.PaperHeight = std::clamp(source.PaperHeight(), 10.0, 5000.0);
        const double top = std::clamp(source.TopMargin(), 0.0, page.PaperHeight - 5);
        const double bottom = std::clamp(source.BottomMargin(), 0.0, page.PaperHeight - top - 5);
        page.MarginLeft = std::clamp(source.LeftMargin(), 0.0, page.PaperWidth - 5) * kPxPerMm;
        page.MarginTop = top * kPxPerMm;
        page.PrintableHeight = (page.PaperHeight - top - bottom) * kPxPerMm;
        page.TitleBeforeHeader = source.TitleBeforeHeader();
    }

    // Every band of the page with its views, in the order of their tops.
    std::vector<TBand*> ReadBands(const TTemplatePage& source, TPage& page)
    {
        const TTemplateFont pageFont = ReadFontAttributes(source, TTemplateFont());
        for (const auto& child : source.Children())
            if (!dynamic_cast<const TTemplateBand*>(child.get()))
                Warn(EngineText::UnsupportedBand(child->Name(), child->ClassName()));

        std::vector<TBand*> ordered;
        for (const TTemplateBand* src : source.Bands()) {
            TBand& b = page.Bands.emplace_back();
            ReadBand(*src, pageFont, b);
            ordered.push_back(&b);
        }
        std::stable_sort(ordered.begin(), ordered.end(), [](const TBand* a, const TBand* b) { return a->Top < b->Top; });
        return ordered;
    }

    void ReadBand(const TTemplateBand& src, const TTemplateFont& pageFont, TBand& b)
    {
        b.Source = &src;
        b.Kind = src.Kind();
        b.Name = src.Name();
        b.Top = src.Top();
        b.Left = src.Number(u"Left", 0);
        b.Height = std::max(0.0, src.Height());
        b.Visible = src.Visible();
        b.Stretched = src.Stretched();
        b.StartNewPage = src.StartNewPage();
        b.PrintOnFirstPage = src.PrintOnFirstPage();
        b.PrintOnLastPage = src.PrintOnLastPage();
        b.ReprintOnNewPage = src.ReprintOnNewPage();
        b.Level = src.DataLevel();
        b.PrintIfDetailEmpty = src.PrintIfDetailEmpty();
        b.KeepTogether = src.KeepTogether();
        b.RowCount = src.RowCount();
        const QString dataSetName = BandDataSetName(src);
        if (b.Level > 0 && !dataSetName.isEmpty()) {
            b.Set = Report.FindDataSet(dataSetName);
            if (!b.Set) {
                b.Unbound = true;
                Warn(EngineText::UnknownDataSet(b.Name, dataSetName));
            }
        }
        if (b.Kind == TBandKind::GroupHeader)
            b.Condition = TExpression::Parse(src.Condition());
        const TTemplateFont bandFont = ElementFont(src, pageFont);
        for (const TTemplateView* v : src.Views())
            CompileView(*v, src, bandFont, b);
        for (const auto& k : src.Children())
            if (!dynamic_cast<const TTemplateView*>(k.get()))
                Warn(EngineText::UnsupportedObject(k->Name(), k->ClassName()));
    }

    // Child bands by name; returns the bands some band names as its child.
    static QSet<const TBand*> LinkChildren(const std::vector<TBand*>& ordered)
    {
        QSet<const TBand*> referenced;
        for (TBand* b : ordered) {
            const QString childName = b->Source->ChildBandName();
            if (childName.isEmpty())
                continue;
            for (TBand* c : ordered)
                if (c->Kind == TBandKind::Child && c->Name == childName && c != b) {
                    b->Child = c;
                    referenced.insert(c);
                }
        }
        return referenced;
    }

    // A chain of child bands that comes back to itself is cut where it closes.
    void CutChildCycles(const std::vector<TBand*>& ordered)
    {
        for (TBand* b : ordered) {
            QSet<const TBand*> chain{b};
            for (TBand* c = b; c->Child; c = c->Child)
                if (chain.contains(c->Child)) {
                    Warn(EngineText::ChildCycle(c->Name, c->Child->Name));
                    c->Child = nullptr;
                    break;
                } else {
                    chain.insert(c->Child);
                }
        }
    }

    // Each band takes its place on the page or next to its data band; returns the group
    // footers as (data band, footer) in the order of their tops, to be paired later.
    std::vector<std::pair<TBand*, TBand*>> PlaceBands(const std::vector<TBand*>& ordered,
                                                      const QSet<const TBand*>& referenced, TPage& page)
    {
        const auto nearestAbove = [&](size_t i, auto pred) -> TBand* {
            for (size_t k = i; k-- > 0;)
                if (pred(ordered[k]))
                    return ordered[k];
            return nullptr;
        };
        const auto nearestBelow = [&](size_t i, auto pred) -> TBand* {
            for (size_t k = i + 1; k < ordered.size(); ++k)
                if (pred(ordered[k]))
                    return ordered[k];
            return nullptr;
        };
        const auto isData = [](const TBand* b) { return b->Level > 0; };
        std::vector<std::pair<TBand*, TBand*>> groupFooters;
        for (size_t i = 0; i < ordered.size(); ++i) {
            TBand* b = ordered[i];
            const auto once = [&](TBand*& slot) {
                if (!slot)
                    slot = b;
                else
                    Warn(EngineText::UnplacedBand(b->Name));
            };
            switch (b->Kind) {
            case TBandKind::ReportTitle: once(page.Title); break;
            case TBandKind::ReportSummary: once(page.Summary); break;
            case TBandKind::PageHeader: once(page.PageHeader); break;
            case TBandKind::PageFooter: once(page.PageFooter); break;
            case TBandKind::Header:
                if (TBand* d = nearestBelow(i, isData); d && !d->Header)
                    d->Header = b;
                else
                    Warn(EngineText::UnplacedBand(b->Name));
                break;
            case TBandKind::Footer:
                if (TBand* d = nearestAbove(i, isData); d && !d->Footer)
                    d->Footer = b;
                else
                    Warn(EngineText::UnplacedBand(b->Name));
                break;
            case TBandKind::GroupHeader:
                if (TBand* d = nearestBelow(i, isData))
                    d->Groups.push_back(b);
                else
                    Warn(EngineText::UnplacedBand(b->Name));
                break;
            case TBandKind::GroupFooter:
                if (TBand* d = nearestAbove(i, isData))
                    groupFooters.emplace_back(d, b);
                else
                    Warn(EngineText::UnplacedBand(b->Name));
                break;
            case TBandKind::Child:
                if (!referenced.contains(b))
                    Warn(EngineText::UnplacedBand(b->Name));
                break;
            case TBandKind::ColumnHeader:
            case TBandKind::ColumnFooter:
            case TBandKind::Overlay:
            case TBandKind::Unknown:
                Warn(EngineText::UnsupportedBand(b->Name, b->Source->ClassName()));
                break;
            default: {
                // A data band of level n belongs to the nearest level n-1 band above it.
                TBand* parent = b->Level > 1 ? nearestAbove(i, [&](const TBand* p) { return p->Level == b->Level - 1; })
                                             : nullptr;
                if (parent)
                    parent->Details.push_back(b);
                else
                    page.Masters.push_back(b);
            }
            }
        }
        return groupFooters;
    }

    // Aggregates of this page's memos take the rows of the data band they name.
    void BindAggregates(const std::vector<TBand*>& ordered, const TPage& page)
    {
        for (TAggregate& a : Aggregates) {
            if (a.Target || !a.Holder || std::none_of(page.Bands.begin(), page.Bands.end(),
                                                      [&](const TBand& b) { return &b == a.Holder; }))
                continue;
            for (TBand* b : ordered)
                if (b->Level > 0 && b->Name.compare(a.Ref.Band, Qt::CaseInsensitive) == 0)
                    a.Target = b;
            if (!a.Target)
                Warn(EngineText::EvaluationFailed(a.Owner, a.Ref.Function,
                                                  QStringLiteral("нет бэнда данных «%1»").arg(a.Ref.Band)));
        }
    }

    // Group footers pair with the group headers from the innermost out.
    static void PairGroupFooters(const std::vector<TBand*>& ordered,
                                 const std::vector<std::pair<TBand*, TBand*>>& groupFooters)
    {
        for (TBand* d : ordered) {
            if (d->Groups.empty())
                continue;
            d->GroupFooters.assign(d->Groups.size(), nullptr);
            size_t g = d->Groups.size();
            for (const auto& [data, footer] : groupFooters)
                if (data == d && g > 0)
                    d->GroupFooters[--g] = footer;
        }
    }

    // --- evaluating a band ------------------------------------------------------------------

    QString ResolveText(const TView& view)
    {
        // Expressions that follow one another without text between them make one value
        // out of alternatives ("[A][B]": whichever the row has). Such a value that has
        // nothing at all prints as a dash, so a label never stands beside nothing.
        QString text;
        bool inValue = false, valueMissing = false;
        const auto closeValue = [&] {
            if (inValue && valueMissing)
                text += QChar(0x2014);
            inValue = valueMissing = false;
        };
        for (const auto& part : view.Text.Parts) {
            if (!part.IsExpression) {
                if (!part.Literal.isEmpty())
                    closeValue();
                text += part.Literal;
                continue;
            }
            if (!inValue) {
                inValue = true;
                valueMissing = true;
            }
            if (!part.Expression.IsParsed() && !Context.HasName(part.Literal.trimmed())) {
                // Shown as written, so the operator sees what could not be read.
                text += QLatin1Char('[') + part.Literal + QLatin1Char(']');
                valueMissing = false;
                continue;
            }
            QString error;
            const QVariant value = part.Expression.Evaluate(Context, &error);
            if (!error.isEmpty()) {
                Warn(EngineText::EvaluationFailed(view.Proto.Name, part.Literal, error));
                valueMissing = false;
                continue;
            }
            if (value.isNull())
                continue;
            valueMissing = false;
            if (view.HideZeros && IsNumeric(value) && value.toDouble() == 0)
                continue;
            text += ApplyDisplayFormat(view.Format, value, Report.Format);
        }
        closeValue();
        return text;
    }

    TInstance Evaluate(TBand& band)
    {
        TInstance inst;
        inst.Height = band.Height;
        if (band.Level > 0)
            ActiveData.push_back(&band);
        const size_t n = band.Views.size();
        inst.Objects.reserve(n);
        std::vector<double> growth(n, 0);
        bool anyGrowth = false;
        for (size_t i = 0; i < n; ++i) {
            const TView& v = band.Views[i];
            TPreparedObject& o = inst.Objects.emplace_back(v.Proto);
            o.Rect = v.Rect;
            if (v.Kind == TViewKind::Memo) {
                // A cell stretched to the band's height is measured too: the tallest text of a
                // row decides how far the band grows, and every such cell then fills it.
                const bool measure = v.Stretch == TStretchMode::ActualHeight || v.Stretch == TStretchMode::MaxHeight;
                if (!Counting || measure)
                    o.Text = ResolveText(v);
                if (measure) {
                    const double h = MeasureTextHeight(o, o.Rect.width());
                    if (h > o.Rect.height()) {
                        growth[i] = h - o.Rect.height();
                        o.Rect.setHeight(h);
                        anyGrowth = true;
                    }
                }
            } else if (v.Kind == TViewKind::Picture && !v.PictureField.isEmpty() && !Counting) {
                bool known = true;
                const QVariant value = Context.FieldValue(v.PictureDataSet, v.PictureField, &known);
                if (value.typeId() == QMetaType::QImage)
                    o.Image = value.value<QImage>();
                else if (value.metaType() == QMetaType::fromType<QPicture>())
                    o.Vector = value.value<QPicture>();
                else if (value.typeId() == QMetaType::QByteArray)
                    o.Image = ImageFromBytes(value.toByteArray());
            }
        }
        if (anyGrowth) {
            // An object moves down by as much as the objects wholly above it grew (and moved):
            // a wrapped value pushes the rows below it, labels and values alike, so a label
            // stays beside its value. One that shifts only when overlapped looks at the
            // objects standing over it; one that never shifts stays where it was designed.
            std::vector<size_t> order(n);
            for (size_t i = 0; i < n; ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                const QRectF ra = band.Views[a].Rect, rb = band.Views[b].Rect;
                return ra.top() != rb.top() ? ra.top() < rb.top() : ra.bottom() < rb.bottom();
            });
            std::vector<double> shift(n, 0);
            for (size_t a : order) {
                const TView& va = band.Views[a];
                if (va.Shift == TShiftMode::DontShift)
                    continue;
                const QRectF ra = va.Rect;
                for (size_t b : order) {
                    const QRectF rb = band.Views[b].Rect;
                    if (b == a || rb.bottom() > ra.top() + 0.5)
                        continue;
                    if (va.Shift == TShiftMode::WhenOverlapped && (rb.right() <= ra.left() || rb.left() >= ra.right()))
                        continue;
                    shift[a] = std::max(shift[a], shift[b] + growth[b]);
                }
                inst.Objects[a].Rect.translate(0, shift[a]);
            }
        }
        if (band.Stretched) {
            // The band grows by as much as its content grew, so the space the designer
            // left below the lowest object stays between this band and the next.
            double designedBottom = 0, bottom = 0;
            for (size_t i = 0; i < n; ++i) {
                designedBottom = std::max(designedBottom, band.Views[i].Rect.bottom());
                bottom = std::max(bottom, inst.Objects[i].Rect.bottom());
            }
            inst.Height = std::max(band.Height + std::max(0.0, bottom - designedBottom), bottom);
            for (size_t i = 0; i < n; ++i)
                if (band.Views[i].Stretch == TStretchMode::MaxHeight)
                    inst.Objects[i].Rect.setBottom(inst.Height);
        }
        if (band.Level > 0)
            ActiveData.pop_back();
        return inst;
    }

    // --- aggregates ------------------------------------------------------------------------

    void Accumulate(TBand* band)
    {
        for (TAggregate& a : Aggregates) {
            if (a.Target != band)
                continue;
            ++a.Count;
            if (a.Ref.Function == QLatin1String("COUNT"))
                continue;
            QString error;
            const QVariant v = a.Ref.Argument.Evaluate(Context, &error);
            if (!error.isEmpty()) {
                Warn(EngineText::EvaluationFailed(a.Owner, a.Ref.Function, error));
                continue;
            }
            if (v.isNull())
                continue;
            ++a.Values;
            if (IsNumeric(v)) {
                a.Sum += v.toDouble();
                a.Integral = a.Integral && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
            }
            const auto less = [](const QVariant& x, const QVariant& y) {
                return IsNumeric(x) && IsNumeric(y) ? x.toDouble() < y.toDouble() : x.toString() < y.toString();
            };
            if (a.Min.isNull() || less(v, a.Min))
                a.Min = v;
            if (a.Max.isNull() || less(a.Max, v))
                a.Max = v;
        }
    }

    // A band that shows aggregates starts them afresh once it has printed.
    void Printed(const TBand& band)
    {
        for (TAggregate& a : Aggregates)
            if (a.Holder == &band && !a.Ref.Running)
                a.Reset();
    }

    // --- placing ----------------------------------------------------------------------------

    void Place(TInstance& inst, const TBand& band, double y)
    {
        if (Counting)
            return;
        const QPointF offset(Page->MarginLeft + band.Left, Page->MarginTop + y);
        for (size_t i = 0; i < inst.Objects.size(); ++i) {
            TPreparedObject& o = inst.Objects[i];
            if (o.Kind == TPreparedKind::Line)
                o.Line = LineOfView(*band.Views[i].Source, o.Rect).translated(offset);
            o.Rect.translate(offset);
            Current->Objects.push_back(std::move(o));
        }
    }

    bool NewPage(bool withHeader = true)
    {
        if (Current)
            FinishPage(false);
        if (int(Out.Pages.size()) >= Report.MaxPages) {
            if (!Aborted)
                Warn(EngineText::PageLimit(Report.MaxPages));
            Aborted = true;
            return false;
        }
        TPreparedPage& p = Out.Pages.emplace_back();
        p.PaperWidthMm = Page->PaperWidth;
        p.PaperHeightMm = Page->PaperHeight;
        p.Landscape = Page->Source->Landscape();
        Current = &p;
        ++PageNo;
        CurY = 0;
        PageHasContent = false;
        Limit = Page->PrintableHeight;
        if (Page->PageFooter && Page->PageFooter->Visible && (PageNo > 1 || Page->PageFooter->PrintOnFirstPage))
            Limit -= Page->PageFooter->Height;
        if (withHeader)
            PrintPageHeader();
        for (TBand* h : Reprint)
            PlaceFixed(*h);
        FlowTop = CurY;
        LastPlaced = TPlaced();
        return true;
    }

    void PrintPageHeader()
    {
        TBand* h = Page->PageHeader;
        if (h && h->Visible && (PageNo > 1 || h->PrintOnFirstPage))
            PlaceFixed(*h);
    }

    // Bands that belong to the page (headers) rather than the flow of data.
    void PlaceFixed(TBand& band)
    {
        TInstance inst = Evaluate(band);
        Place(inst, band, CurY);
        CurY += inst.Height;
        Printed(band);
    }

    void FinishPage(bool last)
    {
        TBand* f = Page->PageFooter;
        if (f && f->Visible && (PageNo > 1 || f->PrintOnFirstPage) && (!last || f->PrintOnLastPage)) {
            TInstance inst = Evaluate(*f);
            Place(inst, *f, Page->PrintableHeight - inst.Height);
            Printed(*f);
        }
        Current = nullptr;
    }

    void PrintBand(TBand* band, double keepWith = 0, int depth = 0)
    {
        if (!band || !band->Visible || Aborted || depth > 32)
            return;
        if (band->StartNewPage && PageHasContent && !NewPage())
            return;
        TInstance inst = Evaluate(*band);
        if (CurY + inst.Height + keepWith > Limit + 0.01 && PageHasContent) {
            const bool moved = band == Page->Summary ? NewPageTakingLastAlong(inst.Height) : NewPage();
            if (!moved)
                return;
            if (band->PageDependent)
                inst = Evaluate(*band);
        }
        if (CurY + inst.Height > Limit + 0.01)
            Warn(EngineText::BandTooTall(band->Name));
        const size_t from = Current ? Current->Objects.size() : 0;
        if (depth == 0 || !LastPlaced.Valid)
            LastPlaced = TPlaced{true, from, from, CurY, 0, Reprint};
        Place(inst, *band, CurY);
        LastPlaced.To = Current ? Current->Objects.size() : 0;
        LastPlaced.Height += inst.Height;
        CurY += inst.Height;
        PageHasContent = true;
        Printed(*band);
        PrintBand(band->Child, 0, depth + 1);
    }

    // A new page for the report summary (the signatures) of `height`: the last band of
    // the flow comes along, with the headers it was printed under, when something else
    // stays behind on this page and the two fit on the new one together.
    bool NewPageTakingLastAlong(double height)
    {
        const TPlaced last = LastPlaced;
        const bool movable = last.Valid && last.Top > FlowTop + 0.01 && Current &&
                             last.To == Current->Objects.size() && last.From <= last.To &&
                             FlowTop + last.Height + height <= Limit + 0.01;
        if (!movable)
            return NewPage();
        std::vector<TPreparedObject> objects(std::make_move_iterator(Current->Objects.begin() + qsizetype(last.From)),
                                             std::make_move_iterator(Current->Objects.end()));
        Current->Objects.resize(last.From);
        CurY = last.Top;
        const std::vector<TBand*> reprint = std::exchange(Reprint, last.Headers);
        const bool opened = NewPage();
        Reprint = reprint;
        if (!opened)
            return false;
        const double dy = CurY - last.Top;
        for (TPreparedObject& o : objects) {
            o.Rect.translate(0, dy);
            o.Line.translate(0, dy);
            Current->Objects.push_back(std::move(o));
        }
        CurY += last.Height;
        PageHasContent = true;
        return true;
    }

    // --- keeping a row with its details -------------------------------------------------------

    // The height of a band with its child bands, as it would print now.
    double ChainHeight(TBand* band, int depth)
    {
        double height = 0;
        for (; band && depth <= 32; band = band->Child, ++depth)
            if (band->Visible)
                height += Evaluate(*band).Height;
        return height;
    }

    // The height the current row of `band` takes with its child bands and all its details
    // (their headers, rows and footers), counted only as far as `budget`: beyond it the
    // answer is just "more".
    double RowWithDetailsHeight(TBand* band, double budget, int depth = 0)
    {
        double height = ChainHeight(band, depth);
        for (TBand* detail : band->Details) {
            if (height > budget || depth > 32)
                break;
            if (!detail->Visible || detail->Unbound || !HasRows(detail))
                continue;
            height += ChainHeight(detail->Header, depth + 1);
            TReportDataSet* set = detail->Set;
            for (int row = 0; height <= budget && row < Report.MaxRowsPerBand; ++row) {
                if (set ? set->Eof() : row >= detail->RowCount)
                    break;
                height += RowWithDetailsHeight(detail, budget - height, depth + 1);
                if (set)
                    set->Next();
            }
            height += ChainHeight(detail->Footer, depth + 1);
        }
        return height;
    }

    // A row that asks to be kept together starts a new page when it would break here but
    // fits on a page of its own, so that a channel's title, table and conclusion stay on
    // one sheet.
    void KeepRowTogether(TBand* band)
    {
        if (!band->KeepTogether || !PageHasContent)
            return;
        const double needed = RowWithDetailsHeight(band, Limit);
        if (CurY + needed > Limit + 0.01 && needed <= Limit)
            NewPage();
    }

    // --- data ---------------------------------------------------------------------------------

    bool HasRows(TBand* band)
    {
        if (band->Set) {
            band->Set->First();
            return !band->Set->Eof();
        }
        return band->RowCount > 0;
    }

    std::vector<QVariant> GroupValues(TBand* band)
    {
        std::vector<QVariant> values;
        for (TBand* g : band->Groups) {
            QString error;
            values.push_back(g->Condition.Evaluate(Context, &error));
            if (!error.isEmpty())
                Warn(EngineText::EvaluationFailed(g->Name, g->Condition.Source(), error));
        }
        return values;
    }

    void PrintGroupFooters(TBand* band, size_t from)
    {
        for (size_t g = band->Groups.size(); g-- > from;)
            PrintBand(band->GroupFooters[g]);
    }

    void RunData(TBand* band)
    {
        if (!band->Visible || band->Unbound || Aborted)
            return;
        if (!band->Set && band->RowCount <= 0)
            return;
        TReportDataSet* set = band->Set;
        int rows = 0;
        band->Line = 0;
        const auto eof = [&] { return set ? set->Eof() : rows >= band->RowCount; };
        if (set)
            set->First();
        bool printedAny = false;
        std::vector<QVariant> groupValues;
        ActiveData.push_back(band);
        while (!eof() && !Aborted) {
            if (rows >= Report.MaxRowsPerBand) {
                Warn(EngineText::EndlessDataSet(set ? set->Name() : band->Name, rows));
                break;
            }
            // Rows of zero height never fill a page: the whole run has a budget too.
            if (++TotalRows > 20LL * Report.MaxRowsPerBand) {
                Warn(EngineText::EndlessDataSet(set ? set->Name() : band->Name, rows));
                Aborted = true;
                break;
            }
            // A master row whose details have no rows is left out, unless the band asks
            // for it; details that cannot print (hidden, unbound) do not count.
            bool print = true;
            if (!band->PrintIfDetailEmpty) {
                bool anyDetail = false, anyRows = false;
                for (TBand* d : band->Details) {
                    if (!d->Visible || d->Unbound || (!d->Set && d->RowCount <= 0))
                        continue;
                    anyDetail = true;
                    anyRows = anyRows || HasRows(d);
                }
                print = !anyDetail || anyRows;
            }
            if (print) {
                const std::vector<QVariant> values = GroupValues(band);
                size_t changed = 0;
                if (printedAny) {
                    changed = values.size();
                    for (size_t g = 0; g < values.size(); ++g)
                        if (values[g] != groupValues[g]) {
                            changed = g;
                            break;
                        }
                    if (changed < values.size() && set) {
                        // Footers of the closed groups still see their last row.
                        set->Prior();
                        PrintGroupFooters(band, changed);
                        set->Next();
                    }
                } else {
                    PrintBand(band->Header, band->Height);
                    if (band->Header && band->Header->ReprintOnNewPage)
                        Reprint.push_back(band->Header);
                }
                for (size_t g = changed; g < band->Groups.size(); ++g) {
                    PrintBand(band->Groups[g], band->Height);
                    if (band->Groups[g]->ReprintOnNewPage)
                        Reprint.push_back(band->Groups[g]);
                }
                groupValues = values;
                printedAny = true;
                ++band->Line;
                KeepRowTogether(band);
                PrintBand(band);
                Accumulate(band);
                for (TBand* d : band->Details)
                    RunData(d);
            }
            if (set)
                set->Next();
            ++rows;
        }
        if (printedAny) {
            if (set)
                set->Prior();   // footers see the last row
            PrintGroupFooters(band, 0);
            std::erase_if(Reprint, [&](TBand* h) {
                return h == band->Header || std::find(band->Groups.begin(), band->Groups.end(), h) != band->Groups.end();
            });
            PrintBand(band->Footer);
            if (set)
                set->Next();
        }
        ActiveData.pop_back();
    }

    void RunPage(TPage& page)
    {
        Page = &page;
        Reprint.clear();
        if (!NewPage(!page.TitleBeforeHeader))
            return;
        PrintBand(page.Title);
        if (page.TitleBeforeHeader)
            PrintPageHeader();
        for (TBand* master : page.Masters)
            RunData(master);
        PrintBand(page.Summary);
        if (Current)
            FinishPage(true);
        Page = nullptr;
    }
};

// --- names --------------------------------------------------------------------------------

QVariant TRunContext::FieldValue(const QString& dataSet, const QString& field, bool* known)
{
    TReportDataSet* set = Run.Report.FindDataSet(dataSet);
    if (!set) {
        *known = false;
        return QVariant();
    }
    *known = true;
    if (!set->Fields().contains(field)) {
        const QString key = set->Name() + QLatin1Char('\n') + field;
        if (!Undeclared.contains(key)) {
            Undeclared.insert(key);
            Run.Warn(EngineText::UndeclaredField(set->Name(), field));
        }
        // A name the set does not have is a fault of the template, told above; it prints
        // empty rather than as a value that is missing.
        const QVariant value = set->GetValue(field);
        return value.isNull() ? QVariant(QString()) : value;
    }
    return set->GetValue(field);
}

QVariant TRunContext::NameValue(const QString& name, bool* known)
{
    *known = true;
    if (const TReportVariable* v = Run.Report.Variables().Find(name)) {
        if (v->Value.typeId() != QMetaType::QString)
            return v->Value;
        // A value is an expression; one that does not read as one is plain text.
        const QString text = v->Value.toString();
        auto it = VariableExpressions.find(v->Name);
        if (it == VariableExpressions.end())
            it = VariableExpressions.insert(v->Name, TExpression::Parse(text));
        if (!it->IsParsed() || Depth > 16)
            return text;
        ++Depth;
        QString error;
        const QVariant value = it->Evaluate(*this, &error);
        --Depth;
        return error.isEmpty() ? value : QVariant(text);
    }
    QString n = name.trimmed();
    if (n.endsWith(QLatin1Char('#')))
        n.chop(1);
    const auto is = [&](const char* s) { return n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (is("Page"))
        return Run.PageNo;
    if (is("TotalPages"))
        return Run.TotalPages > 0 ? Run.TotalPages : Run.PageNo;
    // Values, so FormatDateTime can take them; as text they read dd.MM.yyyy and hh:mm:ss.
    if (is("Date"))
        return Run.Start.date();
    if (is("Time"))
        return QTime(Run.Start.time().hour(), Run.Start.time().minute(), Run.Start.time().second());
    if (is("Line"))
        return Run.ActiveData.empty() ? 0 : Run.ActiveData.back()->Line;
    if (is("CopyName"))
        return QString();
    *known = false;
    return QVariant();
}

bool TRunContext::HasName(const QString& name)
{
    return Run.Report.Variables().Find(name) != nullptr || IsSystemVariable(name);
}

QVariant TRunContext::AggregateValue(const void* id, bool* known)
{
    const TAggregate* a = Run.AggregateById.value(id);
    *known = a && a->Target;
    return *known ? a->Value() : QVariant();
}

const TFormatSettings& TRunContext::Format() const
{
    return Run.Report.Format;
}

bool UsesTotalPages(const TReportTemplate& t)
{
    static const QRegularExpression re(QStringLiteral("TotalPages"), QRegularExpression::CaseInsensitiveOption);
    for (const TTemplateElement* e : t.AllElements())
        if (auto* v = dynamic_cast<const TTemplateView*>(e); v && re.match(v->MemoText()).hasMatch())
            return true;
    for (const TReportVariable& v : t.Variables.Items)
        if (v.Value.typeId() == QMetaType::QString && re.match(v.Value.toString()).hasMatch())
            return true;
    return false;
}

} // namespace

// --- template objects as drawn ---------------------------------------------------------

QLineF LineOfView(const TTemplateView& view, const QRectF& r)
{
    if (view.Diagonal())
        return QLineF(r.topLeft(), r.bottomRight());
    if (r.width() == 0 || ((view.Frame().Sides & (FrameLeft | FrameRight)) && r.height() != 0))
        return QLineF(r.topLeft(), r.bottomLeft());
    return QLineF(r.topLeft(), r.topRight());
}

TPreparedObject PreparedObjectOf(const TTemplateView& v, const TTemplateFont& inheritedFont)
{
    TPreparedObject o;
    o.Name = v.Name();
    o.Rect = v.Geometry();
    o.Frame = v.Frame();
    o.Fill = v.FillColor();
    switch (v.Kind()) {
    case TViewKind::Memo: {
        o.Kind = TPreparedKind::Text;
        const TTemplateFont font = ElementFont(v, inheritedFont);
        o.Font = MakeReportFont(font);
        o.TextColor = font.Color.isValid() ? font.Color : QColor(0, 0, 0);
        o.HAlign = v.HAlign();
        o.VAlign = v.VAlign();
        o.WordWrap = v.WordWrap();
        o.GapX = v.GapX();
        o.GapY = v.GapY();
        o.LineSpacing = v.LineSpacing();
        o.Rotation = v.Rotation();
        o.Text = v.MemoText().remove(QLatin1Char('\r'));
        break;
    }
    case TViewKind::Line:
        o.Kind = TPreparedKind::Line;
        o.Line = LineOfView(v, o.Rect);
        break;
    case TViewKind::Shape:
        o.Kind = TPreparedKind::Shape;
        o.Shape = v.Shape();
        o.Curve = v.Curve();
        break;
    case TViewKind::Picture:
        o.Kind = TPreparedKind::Picture;
        if (v.DataField().isEmpty())
            o.Image = ImageFromBytes(QByteArray::fromHex(v.Attr(u"Picture.PropData").toLatin1()));
        break;
    case TViewKind::Other:
        o.Kind = TPreparedKind::Placeholder;
        o.Text = v.ClassName();
        o.Font = MakeReportFont(TTemplateFont());
        break;
    }
    return o;
}

// --- TReport --------------------------------------------------------------------------------

TReport::TReport() : Model(std::make_unique<TReportTemplate>()) {}
TReport::~TReport() = default;

void TReport::Clear()
{
    Model = std::make_unique<TReportTemplate>();
    for (TReportDataSet* s : Sets)
        Model->AddDataSetEntry(s->Name(), s->ComponentName());
    Error.clear();
    Warnings.clear();
}

bool TReport::LoadFromData(const QByteArray& bytes)
{
    return Adopt(ReadTemplate(bytes));
}

bool TReport::LoadFromFile(const QString& path)
{
    return Adopt(ReadTemplateFile(path));
}

bool TReport::Adopt(TTemplateReadResult&& read)
{
    Warnings = read.Warnings;
    if (!read.Template) {
        Error = read.Error;
        return false;
    }
    Model = std::move(read.Template);
    Error.clear();
    return true;
}

bool TReport::SaveToFile(const QString& path)
{
    // A registered set that a band or object uses is listed, so the file names every
    // set it binds to.
    for (const TTemplateElement* e : Model->AllElements()) {
        const QString name = e->Attr(u"DataSetName");
        if (name.isEmpty() || Model->HasDataSetEntry(name))
            continue;
        if (const TReportDataSet* set = FindDataSet(name))
            Model->AddDataSetEntry(set->Name(), set->ComponentName());
    }
    QString why;
    if (!SaveTemplateFile(*Model, path, &why)) {
        Error = why;
        return false;
    }
    Error.clear();
    return true;
}

void TReport::AddDataSet(TReportDataSet* set)
{
    if (!set || std::find(Sets.begin(), Sets.end(), set) != Sets.end())
        return;
    Sets.push_back(set);
    Model->AddDataSetEntry(set->Name(), set->ComponentName());
}

void TReport::ClearDataSets()
{
    Sets.clear();
    Model->DataSetList.clear();
}

TReportDataSet* TReport::FindDataSet(const QString& name) const
{
    for (TReportDataSet* s : Sets)
        if (s->Name() == name)
            return s;
    for (TReportDataSet* s : Sets)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

TPreparedReport TReport::Prepare()
{
    int totalPages = 0;
    if (UsesTotalPages(*Model)) {
        // "Page N of M": count the pages first; only what decides heights is computed.
        TRun counting(*this, true, 0);
        counting.Execute();
        totalPages = counting.Out.PageCount();
    }
    TRun run(*this, false, totalPages);
    run.Execute();
    TPreparedReport out = std::move(run.Out);
    out.ContainsScript = Model->ContainsScript();
    if (out.ContainsScript)
        out.Warnings.prepend(EngineText::ScriptNotRun());
    return out;
}
