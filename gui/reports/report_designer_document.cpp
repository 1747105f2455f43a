/*
 * Implements the designer's document: drop items are turned into text for drag and drop and read
 * back, and every edit of the template becomes a QUndoStack step. TElementStep swaps whole
 * attribute lists, and for a move between bands it also swaps the parent; TInsertStep owns an
 * element while it is outside the template. The adding methods build an element through its page
 * or band, take it back out and push an insert step, whose first redo puts it in again. Push makes
 * Changed fire even when a step merges. Save writes the file's own variables and marks the stack
 * clean.
 */
#include "gui/reports/report_designer_document.h"

#include "gui/reports/report_window_texts.h"
#include "reports/engine/template_io.h"

#include <QFont>
#include <QFontMetricsF>
#include <QUndoCommand>
#include <algorithm>
#include <cmath>

// --- drop items ------------------------------------------------------------------------

QString TDesignerDropItem::Expression() const
{
    // A field names its data set and quotes the field: DataSet Orders and Name Total give
    // [Orders."Total"]. Variables and system variables print as [Name].
    if (Kind == Field)
        return QStringLiteral("[%1.\"%2\"]").arg(DataSet, Name);
    return QLatin1Char('[') + Name + QLatin1Char(']');
}

QString TDesignerDropItem::MimeType()
{
    return QStringLiteral("application/x-pelicor-report-item");
}

// Three lines in UTF-8: the kind's number, the data set (empty for variables) and the name. A
// variable Date encodes as 1, an empty line, then Date.
QByteArray TDesignerDropItem::Encode() const
{
    return (QString::number(int(Kind)) + QLatin1Char('\n') + DataSet + QLatin1Char('\n') + Name).toUtf8();
}

std::optional<TDesignerDropItem> TDesignerDropItem::Decode(const QByteArray& data)
{
    // A data set or name holding a line break splits into more than three parts and is refused,
    // and so is an empty name.
    const QStringList parts = QString::fromUtf8(data).split(QLatin1Char('\n'));
    if (parts.size() != 3 || parts[2].isEmpty())
        return std::nullopt;
    bool ok = false;
    const int kind = parts[0].toInt(&ok);
    // Only the kind numbers from Field to SystemVariable, 0 to 2, are accepted.
    if (!ok || kind < Field || kind > SystemVariable)
        return std::nullopt;
    TDesignerDropItem item;
    item.Kind = TKind(kind);
    item.DataSet = parts[1];
    item.Name = parts[2];
    // A field without a data set could not form its expression.
    if (item.Kind == Field && item.DataSet.isEmpty())
        return std::nullopt;
    return item;
}

// --- undo steps ------------------------------------------------------------------------------

namespace {

// Puts an attribute list back in its order: every attribute is removed, then set anew.
void ApplyAttributes(TTemplateElement& e, const TAttributeList& attrs)
{
    // Iterates a copy, since RemoveAttr changes the element's list. Every attribute missing from
    // attrs is dropped, so an undo also removes the attributes that an edit added.
    const TAttributeList current = e.Attributes();
    for (const auto& a : current)
        e.RemoveAttr(a.first);
    for (const auto& [name, value] : attrs)
        e.SetAttr(name, value);
}

// The attributes of one element before and after an edit; when the element moves to
// another parent, the parents and its place in each.
class TElementStep final : public QUndoCommand
{
public:
    TElementStep(TTemplateElement* element, TAttributeList before, TAttributeList after, const QString& text,
                 int mergeKey)
        : QUndoCommand(text), Element(element), Before(std::move(before)), After(std::move(after)), Key(mergeKey)
    {
    }
    void SetMove(TTemplateElement* from, int fromIndex, TTemplateElement* to)
    {
        From = from;
        FromIndex = fromIndex;
        To = to;
    }
    // Moves the element first, then applies After. QUndoStack::push calls redo, so pushing the
    // step performs the edit.
    void redo() override
    {
        if (To && To != From)
            To->Insert(From->Take(Element));
        ApplyAttributes(*Element, After);
    }
    void undo() override
    {
        // Returns the element to its old parent at the index recorded before the move, then
        // restores Before.
        if (To && To != From)
            From->Insert(To->Take(Element), FromIndex);
        ApplyAttributes(*Element, Before);
    }
    int id() const override { return Key; }
    // QUndoStack offers only steps whose id matches and is not -1, so other is a TElementStep with
    // the same merge key. Steps that change parent never merge. A merge keeps this step's Before
    // and takes the newer After, so one undo goes back past every merged edit.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const TElementStep*>(other);
        if (o->Element != Element || To || o->To)
            return false;
        After = o->After;
        return true;
    }

private:
    TTemplateElement* Element;
    TAttributeList Before, After;
    int Key;
    TTemplateElement* From = nullptr;
    int FromIndex = -1;
    TTemplateElement* To = nullptr;
};

// An element inserted into a parent, or removed from it: the step owns the element
// while it is out of the template.
class TInsertStep final : public QUndoCommand
{
public:
    // An insertion: Held owns the new element until redo moves it into Parent at Index (-1 as the
    // adding methods pass it).
    TInsertStep(TTemplateElement* parent, std::unique_ptr<TTemplateElement> element, int index, const QString& text)
        : QUndoCommand(text), Parent(parent), Held(std::move(element)), Raw(Held.get()), Index(index)
    {
    }
    // A removal: the element is in the template now.
    TInsertStep(TTemplateElement* element, const QString& text)
        : QUndoCommand(text), Parent(element->Parent()), Raw(element), Index(element->Parent()->IndexOf(element)),
          Removal(true)
    {
    }
    // For a removal, redo takes the element out into Held and undo reinserts it at the index
    // recorded in the constructor; for an insertion the roles swap. Held owns the element exactly
    // while it is outside the template.
    void redo() override { Removal ? TakeOut() : PutIn(); }
    void undo() override { Removal ? PutIn() : TakeOut(); }
    // Raw stays usable in both states, since the element lives either in the template or in Held.
    TTemplateElement* Element() const { return Raw; }

private:
    void PutIn() { Parent->Insert(std::move(Held), Index); }
    void TakeOut() { Held = Parent->Take(Raw); }

    TTemplateElement* Parent;
    std::unique_ptr<TTemplateElement> Held;
    TTemplateElement* Raw;
    int Index;
    bool Removal = false;
};

// Gives the stem of new element names: a leading Tfrx and a trailing View are cut, so TfrxXView
// gives X. A name without them is kept as it is.
QString PrefixOfClass(const QString& className)
{
    QString prefix = className;
    if (prefix.startsWith(QLatin1String("Tfrx")))
        prefix = prefix.mid(4);
    if (prefix.endsWith(QLatin1String("View")))
        prefix.chop(4);
    return prefix;
}

} // namespace

// --- the document --------------------------------------------------------------------------

TDesignerDocument::TDesignerDocument(TReport& report, const QString& path, QObject* parent)
    : QObject(parent), Engine(report), Path(path)
{
    // The variables the template file keeps are its own; the values the preparation
    // published belong to one process and are not written into the template.
    if (!path.isEmpty()) {
        // With a file, the variables read from it; without one, the engine's variables with their
        // names kept and their values cleared.
        FileVariables = Engine.Template().OriginalVariables;
    } else {
        FileVariables = Engine.Variables();
        for (TReportVariable& v : FileVariables.Items)
            v.Value = QVariant();
    }
    // Data sets named at open; Save adds no data set entries for these.
    for (const TTemplateElement* e : Engine.Template().AllElements())
        if (e->HasAttr(u"DataSetName"))
            BoundAtOpen.insert(e->Attr(u"DataSetName"));
    // Every index move (push, undo, redo) announces a change.
    connect(&Steps, &QUndoStack::indexChanged, this, [this] { Q_EMIT Changed(); });
}

TDesignerDocument::~TDesignerDocument()
{
    // Steps own removed elements; drop them before the template they point into, and
    // quietly: the windows that listen are going away too.
    blockSignals(true);
    Steps.blockSignals(true);
    Steps.clear();
}

bool TDesignerDocument::Contains(const TTemplateElement* element) const
{
    if (!element)
        return false;
    // Walks up the parent chain and answers true only when it reaches this template's root, so an
    // element held by an undo step gives false.
    const TTemplateElement* root = &Engine.Template().Root();
    for (const TTemplateElement* e = element; e; e = e->Parent())
        if (e == root)
            return true;
    return false;
}

void TDesignerDocument::Push(QUndoCommand* command)
{
    // Inside a macro the index stays put until endMacro, so each step pushed in DropItem or in a
    // rename macro also emits Changed through the check below.
    const int before = Steps.index();
    Steps.push(command);
    // A merged step leaves the index as it was and so emits nothing by itself.
    if (Steps.index() == before)
        Q_EMIT Changed();
}

bool TDesignerDocument::Change(TTemplateElement* element, const QString& step,
                               const std::function<void(TTemplateElement&)>& edit, int mergeKey)
{
    if (!element)
        return false;
    // The edit runs on the element now, and the step's first redo reapplies After, which changes
    // nothing more. An edit that leaves every attribute as it was pushes no step.
    const TAttributeList before = element->Attributes();
    edit(*element);
    const TAttributeList after = element->Attributes();
    if (after == before)
        return false;
    Push(new TElementStep(element, before, after, step, mergeKey));
    return true;
}

void TDesignerDocument::MoveView(TTemplateView* view, TTemplateBand* band, QPointF topLeft)
{
    if (!view || !band)
        return;
    const TAttributeList before = view->Attributes();
    view->SetNumber(QStringLiteral("Left"), topLeft.x());
    view->SetNumber(QStringLiteral("Top"), topLeft.y());
    const TAttributeList after = view->Attributes();
    TTemplateElement* from = view->Parent();
    // Same band: a plain attribute step with no parent move and no merging (key -1).
    if (from == band) {
        if (after != before)
            Push(new TElementStep(view, before, after, ReportWindowText::MoveStep(), -1));
        return;
    }
    // Between bands the step's redo must do the move, so the attributes go back to Before for redo
    // to find the element unchanged. The old index is taken before anything moves.
    ApplyAttributes(*view, before);
    auto* step = new TElementStep(view, before, after, ReportWindowText::MoveStep(), -1);
    step->SetMove(from, from->IndexOf(view), band);
    Push(step);
}

void TDesignerDocument::SetViewGeometry(TTemplateView* view, const QRectF& r, const QString& step)
{
    Change(view, step, [&r](TTemplateElement& e) {
        e.SetNumber(QStringLiteral("Left"), r.left());
        e.SetNumber(QStringLiteral("Top"), r.top());
        e.SetNumber(QStringLiteral("Width"), r.width());
        e.SetNumber(QStringLiteral("Height"), r.height());
    });
}

TTemplateBand* TDesignerDocument::AddBand(TTemplatePage* page, TBandKind kind, const QString& dataSet)
{
    if (!page)
        return nullptr;
    const QString cls = TTemplateBand::ClassOfKind(kind);
    // Report titles start at twice the default height: 2 × 18.89765 = 37.7953 px.
    const double height = kind == TBandKind::ReportTitle ? 2 * kNewBandHeight : kNewBandHeight;
    // Built by the page (place, width, row count), then handed to an undoable step.
    TTemplateBand* band = page->AddBand(kind, Template().UniqueName(PrefixOfClass(cls)), height);
    if (band->IsDataBand() && !dataSet.isEmpty()) {
        const TReportDataSet* set = Engine.FindDataSet(dataSet);
        // A set the engine does not know is bound with an empty component name.
        band->BindDataSet(dataSet, set ? set->ComponentName() : QString());
    }
    // Taken back out so the step owns it; the push's redo inserts it again, which makes the
    // insertion undoable. The returned pointer stays valid while either the step or the template
    // holds the band.
    auto owned = page->Take(band);
    Push(new TInsertStep(page, std::move(owned), -1, ReportWindowText::InsertStep(band->Name())));
    return band;
}

TTemplateView* TDesignerDocument::AddView(TTemplateBand* band, TViewKind kind, const QRectF& rect)
{
    if (!band)
        return nullptr;
    // Indexed by int(kind), so the entries must follow the order of TViewKind's values.
    static const char* const prefixes[] = {"Memo", "Line", "Shape", "Picture", "Memo"};
    TTemplateView* view = band->AddView(kind, Template().UniqueName(QLatin1String(prefixes[int(kind)])), rect);
    auto owned = band->Take(view);
    Push(new TInsertStep(band, std::move(owned), -1, ReportWindowText::InsertStep(view->Name())));
    return view;
}

double TDesignerDocument::DroppedMemoWidth(const TDesignerDropItem& item) const
{
    // A new memo prints in Arial 10 pt (13.33 px at the template's 96 px per inch). It is
    // made wide enough for the item's name and, for a variable, its value, so that a
    // surname or a date does not wrap into a second line the memo has no room for.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    double text = metrics.horizontalAdvance(item.Name);
    if (item.Kind == TDesignerDropItem::Variable) {
        if (const TReportVariable* variable = Engine.Variables().Find(item.Name))
            text = std::max(text, metrics.horizontalAdvance(variable->Value.toString().remove(QLatin1Char('\''))));
    }
    return std::max(kNewMemoWidth, std::ceil(text + 8.0));
}

TTemplateView* TDesignerDocument::DropItem(TTemplateBand* band, const TDesignerDropItem& item, QPointF at)
{
    if (!band)
        return nullptr;
    // A band without a positive Width uses the default memo width as its room. The height is the
    // default memo height, lowered to the band's height, and never under 1 px.
    const double width = band->Number(u"Width", 0) > 0 ? band->Number(u"Width", 0) : kNewMemoWidth;
    const double height = std::max(1.0, std::min(kNewMemoHeight, band->Height()));
    // The memo is never wider than the band. For a band 700 px wide, a memo 129 px wide and a drop
    // at x 650, x is clamped to 571. A band 10 px high gives a 10 px memo at y 0.
    const double memoWidth = std::min(DroppedMemoWidth(item), width);
    // Kept inside the band, so the new memo prints where it was dropped.
    const QPointF place(std::clamp(at.x(), 0.0, std::max(0.0, width - memoWidth)),
                        std::clamp(at.y(), 0.0, std::max(0.0, band->Height() - height)));
    // The binding of the band and the new memo form one macro, so a single undo removes both.
    Steps.beginMacro(ReportWindowText::InsertStep(item.Expression()));
    // Only a data band with both DataSetName and DataSet empty takes the field's set.
    if (item.Kind == TDesignerDropItem::Field && band->IsDataBand() && band->DataSetName().isEmpty() &&
        band->Attr(u"DataSet").isEmpty()) {
        const TReportDataSet* set = Engine.FindDataSet(item.DataSet);
        Change(band, ReportWindowText::PropertyStep(ReportWindowText::DataSetLabel()), [&](TTemplateElement& e) {
            static_cast<TTemplateBand&>(e).BindDataSet(item.DataSet, set ? set->ComponentName() : QString());
        });
    }
    TTemplateView* view = band->AddView(TViewKind::Memo, Template().UniqueName(QStringLiteral("Memo")),
                                        QRectF(place, QSizeF(memoWidth, height)));
    // A field is bound with BindField and gets the component name when the engine knows the set;
    // the other kinds print their Expression as memo text.
    if (item.Kind == TDesignerDropItem::Field) {
        view->BindField(item.DataSet, item.Name);
        if (const TReportDataSet* set = Engine.FindDataSet(item.DataSet))
            view->SetAttr(QStringLiteral("DataSet"), set->ComponentName());
    } else {
        view->SetMemoText(item.Expression());
    }
    auto owned = band->Take(view);
    Push(new TInsertStep(band, std::move(owned), -1, ReportWindowText::InsertStep(view->Name())));
    Steps.endMacro();
    return view;
}

void TDesignerDocument::Remove(TTemplateElement* element)
{
    // Elements without a parent, and the root, are never removed.
    if (!element || !element->Parent() || element == &Template().Root())
        return;
    Push(new TInsertStep(element, ReportWindowText::DeleteStep(element->Name())));
}

QPointF TDesignerDocument::FreePlace(const TTemplateBand& band, const QSizeF& size)
{
    double right = 0;
    for (const TTemplateView* v : band.Views())
        right = std::max(right, v->Geometry().right());
    const double width = band.Number(u"Width", 0);
    // For objects ending at x 300 in a band 400 px wide, a new object 150 px wide would end at
    // 450, so it goes to (0, 0). A band without a positive Width never wraps. The top is always 0.
    if (width > 0 && right + size.width() > width)
        right = 0;
    return QPointF(right, 0);
}

TTemplateFont TDesignerDocument::FontOf(const TTemplateElement& element)
{
    // The recursion stops at the page, whose font attributes are read over the defaults. Each
    // element below applies its own attributes over what its parent gives. An element with no page
    // above it ends with the defaults at the top.
    if (dynamic_cast<const TTemplatePage*>(&element))
        return ReadFontAttributes(element, TTemplateFont());
    const TTemplateFont inherited = element.Parent() ? FontOf(*element.Parent()) : TTemplateFont();
    return ElementFont(element, inherited);
}

bool TDesignerDocument::Save(const QString& path, QString* error)
{
    // A set bound here is listed, so the file names what it binds to; sets the file
    // bound without listing them stay as the file had them.
    TReportTemplate& model = Engine.Template();
    // A set bound in the designer and not listed in the file gets an entry with its name and
    // component name. Sets unknown to the engine get none.
    for (const TTemplateElement* e : model.AllElements()) {
        const QString name = e->Attr(u"DataSetName");
        if (name.isEmpty() || BoundAtOpen.contains(name) || model.HasDataSetEntry(name))
            continue;
        if (const TReportDataSet* set = Engine.FindDataSet(name))
            model.AddDataSetEntry(set->Name(), set->ComponentName());
    }
    // The published values are swapped out for the file's variables only while writing. They are
    // put back before the result is checked, so a failed save restores them too.
    TReportVariables published = Engine.Variables();
    Engine.Variables() = FileVariables;
    const bool saved = SaveTemplateFile(model, path, error);
    Engine.Variables() = std::move(published);
    if (!saved)
        return false;
    // The current stack position becomes the unmodified state. Changed lets IsModified watchers
    // update even when the path stays the same.
    Steps.setClean();
    if (path != Path) {
        Path = path;
        Q_EMIT PathChanged(Path);
    }
    Q_EMIT Changed();
    return true;
}
