/*
 * Implements the in-memory template as a tree of elements whose attributes are ordered name and
 * text pairs. Typed getters and setters parse and format that text, and subclasses for views,
 * bands and pages read particular attributes. CreateTemplateElement picks the subclass from the
 * class name, so the reader, Clone and the Add methods build the same types. Enumerations go
 * through per-property tables whose first entry is the unwritten default. TReportVariables keeps
 * categories and variables in one ordered list, and TReportTemplate owns the root and builds a new
 * template's defaults.
 */
#include "reports/engine/template_model.h"

#include "reports/engine/template_codec.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

// --- TTemplateElement ----------------------------------------------------------------

TTemplateElement::TTemplateElement(QString className) : Class(std::move(className)) {}
TTemplateElement::~TTemplateElement() = default;

// Attribute lookups are linear scans over the ordered list.
bool TTemplateElement::HasAttr(QStringView name) const
{
    return std::any_of(Attrs.begin(), Attrs.end(), [&](const auto& a) { return a.first == name; });
}

// Returns the first attribute of that name, or fallback when there is none; an attribute with an
// empty value still counts as present.
QString TTemplateElement::Attr(QStringView name, const QString& fallback) const
{
    for (const auto& a : Attrs)
        if (a.first == name)
            return a.second;
    return fallback;
}

// Replacing in place keeps an attribute's position, and new names go to the end, so a loaded file
// saves with its attribute order.
void TTemplateElement::SetAttr(const QString& name, const QString& value)
{
    for (auto& a : Attrs)
        if (a.first == name) {
            a.second = value;
            return;
        }
    Attrs.emplace_back(name, value);
}

void TTemplateElement::RemoveAttr(QStringView name)
{
    std::erase_if(Attrs, [&](const auto& a) { return a.first == name; });
}

// fallback applies both when the attribute is absent and when its text is not a finite number.
double TTemplateElement::Number(QStringView name, double fallback) const
{
    for (const auto& a : Attrs)
        if (a.first == name)
            return ParseTemplateNumber(a.second).value_or(fallback);
    return fallback;
}

void TTemplateElement::SetNumber(const QString& name, double value)
{
    // An unchanged value keeps its text (and so the file's decimal separator).
    const auto old = ParseTemplateNumber(Attr(name));
    // 5e-6 is half the last of the writer's five decimals, so a value that would print the same is
    // left alone; "12,5" stays as written when 12.5 is set.
    if (old && std::abs(*old - value) < 5e-6)
        return;
    SetAttr(name, FormatTemplateNumber(value));
}

qint64 TTemplateElement::Integer(QStringView name, qint64 fallback) const
{
    for (const auto& a : Attrs)
        if (a.first == name) {
            bool ok = false;
            // Integer text is tried first so large values keep full precision; otherwise decimal
            // text is rounded, "3,6" giving 4, and unparsable text gives fallback.
            const qint64 v = a.second.trimmed().toLongLong(&ok);
            if (ok)
                return v;
            const auto d = ParseTemplateNumber(a.second);
            return d ? qint64(std::llround(*d)) : fallback;
        }
    return fallback;
}

void TTemplateElement::SetInteger(const QString& name, qint64 value)
{
    SetAttr(name, QString::number(value));
}

bool TTemplateElement::Bool(QStringView name, bool fallback) const
{
    for (const auto& a : Attrs)
        if (a.first == name) {
            // Only "True" and "False", in any case, are recognised; any other text gives fallback,
            // as a missing attribute does.
            if (a.second.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (a.second.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
            return fallback;
        }
    return fallback;
}

void TTemplateElement::SetBool(const QString& name, bool value)
{
    SetAttr(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QColor TTemplateElement::Color(QStringView name, const QColor& fallback) const
{
    // Presence is checked first so a missing attribute gives fallback; present but unparsable text
    // reads as the transparent value and so gives an invalid colour.
    if (!HasAttr(name))
        return fallback;
    return ColorFromTemplate(Integer(name, kTransparentColor));
}

void TTemplateElement::SetColor(const QString& name, const QColor& color)
{
    SetInteger(name, ColorToTemplate(color));
}

int TTemplateElement::IndexOf(const TTemplateElement* child) const
{
    // -1 when child is not a direct child of this element.
    for (size_t i = 0; i < Kids.size(); ++i)
        if (Kids[i].get() == child)
            return int(i);
    return -1;
}

TTemplateElement* TTemplateElement::Insert(std::unique_ptr<TTemplateElement> child, int index)
{
    // Owner is set before the move so the returned pointer is the inserted, owned element; a
    // negative or too large index appends.
    child->Owner = this;
    TTemplateElement* raw = child.get();
    if (index < 0 || size_t(index) >= Kids.size())
        Kids.push_back(std::move(child));
    else
        Kids.insert(Kids.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<TTemplateElement> TTemplateElement::Take(const TTemplateElement* child)
{
    const int i = IndexOf(child);
    // A non-child gives null and leaves the tree unchanged.
    if (i < 0)
        return nullptr;
    std::unique_ptr<TTemplateElement> taken = std::move(Kids[size_t(i)]);
    Kids.erase(Kids.begin() + i);
    // The taken element no longer points at its former parent; the caller now owns it.
    taken->Owner = nullptr;
    return taken;
}

std::unique_ptr<TTemplateElement> TTemplateElement::Clone() const
{
    // Going through CreateTemplateElement gives the copy the same subclass; children are cloned
    // deeply and inserted so their Owner is the copy.
    auto copy = CreateTemplateElement(Class);
    copy->Attrs = Attrs;
    copy->Text = Text;
    for (const auto& k : Kids)
        copy->Insert(k->Clone());
    return copy;
}

std::unique_ptr<TTemplateElement> CreateTemplateElement(const QString& className)
{
    // Band classes are checked first, then report pages, then any Tfrx...View class; everything
    // else, data and dialog pages included, is a plain element.
    if (TTemplateBand::KindOfClass(className) != TBandKind::Unknown)
        return std::make_unique<TTemplateBand>(className);
    if (className == QLatin1String("TfrxReportPage"))
        return std::make_unique<TTemplatePage>(className);
    if (className.startsWith(QLatin1String("Tfrx")) && className.endsWith(QLatin1String("View")))
        return std::make_unique<TTemplateView>(className);
    return std::make_unique<TTemplateElement>(className);
}

// --- fonts ---------------------------------------------------------------------------

double TTemplateFont::PointSize() const
{
    // Font.Height is a negative pixel height at 96 dots per inch: -13 gives 13 * 72 / 96 = 9.75
    // points.
    return -Height * 72.0 / 96.0;
}

int TTemplateFont::HeightForPoints(double points)
{
    // 10 points is 13.33 pixels, rounded to 13 and stored as -13.
    return -int(std::lround(points * 96.0 / 72.0));
}

TTemplateFont ElementFont(const TTemplateElement& e, const TTemplateFont& inherited)
{
    // ParentFont defaults to true, so an element without it uses the inherited font as it is.
    if (e.Bool(u"ParentFont", true))
        return inherited;
    return ReadFontAttributes(e, inherited);
}

TTemplateFont ReadFontAttributes(const TTemplateElement& e, const TTemplateFont& base)
{
    // Each font attribute that is present overrides the base; absent ones keep the base value.
    TTemplateFont f = base;
    f.Name = e.Attr(u"Font.Name", f.Name);
    f.Height = int(e.Integer(u"Font.Height", f.Height));
    f.Style = int(e.Integer(u"Font.Style", f.Style));
    f.Color = e.Color(u"Font.Color", f.Color);
    f.Charset = int(e.Integer(u"Font.Charset", f.Charset));
    return f;
}

void SetElementFont(TTemplateElement& e, const TTemplateFont& f)
{
    // All five font attributes are written and ParentFont set false, so ElementFont reads this
    // font back rather than the inherited one.
    e.SetInteger(QStringLiteral("Font.Charset"), f.Charset);
    e.SetColor(QStringLiteral("Font.Color"), f.Color);
    e.SetInteger(QStringLiteral("Font.Height"), f.Height);
    e.SetAttr(QStringLiteral("Font.Name"), f.Name);
    e.SetInteger(QStringLiteral("Font.Style"), f.Style);
    e.SetBool(QStringLiteral("ParentFont"), false);
}

// --- TTemplateView -------------------------------------------------------------------

namespace {

// Enumerations are stored by their identifier; a table per property keeps both ways.
template <typename E, size_t N>
E EnumFrom(const TTemplateElement& e, QStringView attr, const std::pair<E, const char*> (&table)[N])
{
    // A missing attribute or unknown identifier reads as the table's first entry, the default.
    const QString v = e.Attr(attr);
    for (const auto& [value, text] : table)
        if (v == QLatin1String(text))
            return value;
    return table[0].first;
}

template <typename E, size_t N>
void EnumTo(TTemplateElement& e, const QString& attr, E value, const std::pair<E, const char*> (&table)[N])
{
    // The default is not written, as the format omits default values.
    if (value == table[0].first) {
        // Setting the default removes the attribute instead of writing it.
        e.RemoveAttr(attr);
        return;
    }
    for (const auto& [v, text] : table)
        if (v == value)
            e.SetAttr(attr, QLatin1String(text));
}

const std::pair<THAlign, const char*> kHAlign[] = {
    {THAlign::Left, "haLeft"}, {THAlign::Center, "haCenter"}, {THAlign::Right, "haRight"}, {THAlign::Block, "haBlock"}};
const std::pair<TVAlign, const char*> kVAlign[] = {
    {TVAlign::Top, "vaTop"}, {TVAlign::Center, "vaCenter"}, {TVAlign::Bottom, "vaBottom"}};
const std::pair<TStretchMode, const char*> kStretch[] = {{TStretchMode::DontStretch, "smDontStretch"},
                                                         {TStretchMode::ActualHeight, "smActualHeight"},
                                                         {TStretchMode::MaxHeight, "smMaxHeight"}};
const std::pair<TShiftMode, const char*> kShift[] = {{TShiftMode::Always, "smAlways"},
                                                     {TShiftMode::WhenOverlapped, "smWhenOverlapped"},
                                                     {TShiftMode::DontShift, "smDontShift"}};
const std::pair<TFrameStyle, const char*> kFrameStyle[] = {
    {TFrameStyle::Solid, "fsSolid"},     {TFrameStyle::Dash, "fsDash"},
    {TFrameStyle::Dot, "fsDot"},         {TFrameStyle::DashDot, "fsDashDot"},
    {TFrameStyle::DashDotDot, "fsDashDotDot"}, {TFrameStyle::Double, "fsDouble"}};
const std::pair<TFormatKind, const char*> kFormatKind[] = {{TFormatKind::Text, "fkText"},
                                                           {TFormatKind::Numeric, "fkNumeric"},
                                                           {TFormatKind::DateTime, "fkDateTime"},
                                                           {TFormatKind::Boolean, "fkBoolean"}};
const std::pair<TShapeKind, const char*> kShape[] = {
    {TShapeKind::Rectangle, "skRectangle"}, {TShapeKind::RoundRectangle, "skRoundRectangle"},
    {TShapeKind::Ellipse, "skEllipse"},     {TShapeKind::Triangle, "skTriangle"},
    {TShapeKind::Diamond, "skDiamond"},     {TShapeKind::Diagonal1, "skDiagonal1"},
    {TShapeKind::Diagonal2, "skDiagonal2"}};

} // namespace

TViewKind TTemplateView::KindOfClass(QStringView c)
{
    // TfrxSysMemoView also reads as a memo; unlisted classes are Other.
    if (c == u"TfrxMemoView" || c == u"TfrxSysMemoView")
        return TViewKind::Memo;
    if (c == u"TfrxLineView")
        return TViewKind::Line;
    if (c == u"TfrxShapeView")
        return TViewKind::Shape;
    if (c == u"TfrxPictureView")
        return TViewKind::Picture;
    return TViewKind::Other;
}

TViewKind TTemplateView::Kind() const
{
    return KindOfClass(ClassName());
}

QRectF TTemplateView::Geometry() const
{
    return QRectF(Number(u"Left"), Number(u"Top"), Number(u"Width"), Number(u"Height"));
}

void TTemplateView::SetGeometry(const QRectF& r)
{
    SetNumber(QStringLiteral("Left"), r.left());
    SetNumber(QStringLiteral("Top"), r.top());
    SetNumber(QStringLiteral("Width"), r.width());
    SetNumber(QStringLiteral("Height"), r.height());
}

// BindField("Orders", "Sum") sets both attributes and the memo text [Orders."Sum"].
void TTemplateView::BindField(const QString& dataSetName, const QString& field)
{
    SetAttr(QStringLiteral("DataField"), field);
    SetAttr(QStringLiteral("DataSetName"), dataSetName);
    SetMemoText(QStringLiteral("[%1.\"%2\"]").arg(dataSetName, field));
}

THAlign TTemplateView::HAlign() const { return EnumFrom(*this, u"HAlign", kHAlign); }
void TTemplateView::SetHAlign(THAlign a) { EnumTo(*this, QStringLiteral("HAlign"), a, kHAlign); }
TVAlign TTemplateView::VAlign() const { return EnumFrom(*this, u"VAlign", kVAlign); }
void TTemplateView::SetVAlign(TVAlign a) { EnumTo(*this, QStringLiteral("VAlign"), a, kVAlign); }
TStretchMode TTemplateView::StretchMode() const { return EnumFrom(*this, u"StretchMode", kStretch); }
void TTemplateView::SetStretchMode(TStretchMode m) { EnumTo(*this, QStringLiteral("StretchMode"), m, kStretch); }
TShiftMode TTemplateView::ShiftMode() const { return EnumFrom(*this, u"ShiftMode", kShift); }
void TTemplateView::SetShiftMode(TShiftMode m) { EnumTo(*this, QStringLiteral("ShiftMode"), m, kShift); }
TShapeKind TTemplateView::Shape() const { return EnumFrom(*this, u"Shape", kShape); }
void TTemplateView::SetShape(TShapeKind k) { EnumTo(*this, QStringLiteral("Shape"), k, kShape); }

TTemplateFrame TTemplateView::Frame() const
{
    TTemplateFrame f;
    // Only the side bits in FrameAll are kept from Frame.Typ.
    f.Sides = int(Integer(u"Frame.Typ", 0)) & FrameAll;
    // Absent attributes read as width 1, black and the first style in the table.
    f.Width = Number(u"Frame.Width", 1);
    f.Color = Color(u"Frame.Color", QColor(0, 0, 0));
    f.Style = EnumFrom(*this, u"Frame.Style", kFrameStyle);
    return f;
}

void TTemplateView::SetFrame(const TTemplateFrame& f)
{
    // Each default (no sides, width 1, black, first style) is removed rather than written, which
    // matches what Frame() returns for missing attributes.
    if (f.Sides == 0)
        RemoveAttr(u"Frame.Typ");
    else
        SetInteger(QStringLiteral("Frame.Typ"), f.Sides);
    if (f.Width == 1)
        RemoveAttr(u"Frame.Width");
    else
        SetNumber(QStringLiteral("Frame.Width"), f.Width);
    if (f.Color == QColor(0, 0, 0))
        RemoveAttr(u"Frame.Color");
    else
        SetColor(QStringLiteral("Frame.Color"), f.Color);
    EnumTo(*this, QStringLiteral("Frame.Style"), f.Style, kFrameStyle);
}

QColor TTemplateView::FillColor() const
{
    // Fill.BackColor wins when present; without either attribute the result is an invalid colour,
    // meaning no fill.
    if (HasAttr(u"Fill.BackColor"))
        return Color(u"Fill.BackColor", QColor());
    return Color(u"Color", QColor());
}

void TTemplateView::SetFillColor(const QColor& color)
{
    // Our writer keeps the older attribute that every version reads.
    RemoveAttr(u"Fill.BackColor");
    // An invalid colour removes the fill; a fully transparent one is stored as the transparent
    // value.
    if (!color.isValid())
        RemoveAttr(u"Color");
    else
        SetColor(QStringLiteral("Color"), color);
}

TDisplayFormat TTemplateView::DisplayFormat() const
{
    TDisplayFormat f;
    f.Kind = EnumFrom(*this, u"DisplayFormat.Kind", kFormatKind);
    f.FormatStr = Attr(u"DisplayFormat.FormatStr");
    f.DecimalSeparator = Attr(u"DisplayFormat.DecimalSeparator");
    f.ThousandSeparator = Attr(u"DisplayFormat.ThousandSeparator");
    return f;
}

void TTemplateView::SetDisplayFormat(const TDisplayFormat& f)
{
    EnumTo(*this, QStringLiteral("DisplayFormat.Kind"), f.Kind, kFormatKind);
    // Empty strings remove their attribute, so an unset format leaves nothing in the file.
    const auto put = [this](const QString& name, const QString& v) {
        if (v.isEmpty())
            RemoveAttr(name);
        else
            SetAttr(name, v);
    };
    put(QStringLiteral("DisplayFormat.FormatStr"), f.FormatStr);
    put(QStringLiteral("DisplayFormat.DecimalSeparator"), f.DecimalSeparator);
    put(QStringLiteral("DisplayFormat.ThousandSeparator"), f.ThousandSeparator);
}

// --- TTemplateBand -------------------------------------------------------------------

namespace {
// One table serves both directions; a class not listed is not a band.
const std::pair<TBandKind, const char*> kBandClasses[] = {
    {TBandKind::ReportTitle, "TfrxReportTitle"},   {TBandKind::ReportSummary, "TfrxReportSummary"},
    {TBandKind::PageHeader, "TfrxPageHeader"},     {TBandKind::PageFooter, "TfrxPageFooter"},
    {TBandKind::Header, "TfrxHeader"},             {TBandKind::Footer, "TfrxFooter"},
    {TBandKind::MasterData, "TfrxMasterData"},     {TBandKind::DetailData, "TfrxDetailData"},
    {TBandKind::SubdetailData, "TfrxSubdetailData"}, {TBandKind::DataBand4, "TfrxDataBand4"},
    {TBandKind::DataBand5, "TfrxDataBand5"},       {TBandKind::DataBand6, "TfrxDataBand6"},
    {TBandKind::GroupHeader, "TfrxGroupHeader"},   {TBandKind::GroupFooter, "TfrxGroupFooter"},
    {TBandKind::Child, "TfrxChild"},               {TBandKind::ColumnHeader, "TfrxColumnHeader"},
    {TBandKind::ColumnFooter, "TfrxColumnFooter"}, {TBandKind::Overlay, "TfrxOverlay"}};
}

TBandKind TTemplateBand::KindOfClass(QStringView c)
{
    for (const auto& [kind, name] : kBandClasses)
        if (c == QLatin1String(name))
            return kind;
    return TBandKind::Unknown;
}

QString TTemplateBand::ClassOfKind(TBandKind kind)
{
    for (const auto& [k, name] : kBandClasses)
        if (k == kind)
            return QLatin1String(name);
    // Unknown and any kind not in the table give an empty class name.
    return QString();
}

int TTemplateBand::DataLevel() const
{
    // The nesting depth of a data band, from 1 for master to 6; every other band is 0.
    switch (Kind()) {
    case TBandKind::MasterData: return 1;
    case TBandKind::DetailData: return 2;
    case TBandKind::SubdetailData: return 3;
    case TBandKind::DataBand4: return 4;
    case TBandKind::DataBand5: return 5;
    case TBandKind::DataBand6: return 6;
    default: return 0;
    }
}

void TTemplateBand::BindDataSet(const QString& dataSetName, const QString& componentName)
{
    // DataSet holds the component name when one is given, else the data set name; an existing
    // RowCount is kept.
    SetAttr(QStringLiteral("DataSet"), componentName.isEmpty() ? dataSetName : componentName);
    SetAttr(QStringLiteral("DataSetName"), dataSetName);
    if (!HasAttr(u"RowCount"))
        SetInteger(QStringLiteral("RowCount"), 0);
}

std::vector<TTemplateView*> TTemplateBand::Views() const
{
    std::vector<TTemplateView*> views;
    // Only direct children that are views; other child elements are skipped.
    for (const auto& k : Children())
        if (auto* v = dynamic_cast<TTemplateView*>(k.get()))
            views.push_back(v);
    return views;
}

TTemplateView* TTemplateBand::AddView(TViewKind kind, const QString& name, const QRectF& geometry)
{
    // Indexed by the TViewKind value, so the array must follow the enum's order; its fifth entry
    // gives a memo.
    static const char* const classes[] = {"TfrxMemoView", "TfrxLineView", "TfrxShapeView", "TfrxPictureView",
                                          "TfrxMemoView"};
    auto view = std::make_unique<TTemplateView>(QLatin1String(classes[int(kind)]));
    view->SetName(name);
    view->SetGeometry(geometry);
    // A line's direction comes from its frame side: zero height gives a top side, any other height
    // a left side.
    if (kind == TViewKind::Line) {
        // A horizontal line when it has no height, a vertical one otherwise.
        view->SetInteger(QStringLiteral("Frame.Typ"), geometry.height() == 0 ? FrameTop : FrameLeft);
    }
    return static_cast<TTemplateView*>(Insert(std::move(view)));
}

// --- TTemplatePage -------------------------------------------------------------------

void TTemplatePage::SetPaper(double widthMm, double heightMm, int paperSize, bool landscape)
{
    SetNumber(QStringLiteral("PaperWidth"), widthMm);
    SetNumber(QStringLiteral("PaperHeight"), heightMm);
    SetInteger(QStringLiteral("PaperSize"), paperSize);
    // Portrait is stored by leaving Orientation out.
    if (landscape)
        SetAttr(QStringLiteral("Orientation"), QStringLiteral("poLandscape"));
    else
        RemoveAttr(u"Orientation");
}

void TTemplatePage::SetMargins(double left, double top, double right, double bottom)
{
    SetNumber(QStringLiteral("LeftMargin"), left);
    SetNumber(QStringLiteral("RightMargin"), right);
    SetNumber(QStringLiteral("TopMargin"), top);
    SetNumber(QStringLiteral("BottomMargin"), bottom);
}

std::vector<TTemplateBand*> TTemplatePage::Bands() const
{
    std::vector<TTemplateBand*> bands;
    for (const auto& k : Children())
        if (auto* b = dynamic_cast<TTemplateBand*>(k.get()))
            bands.push_back(b);
    return bands;
}

TTemplateBand* TTemplatePage::AddBand(TBandKind kind, const QString& name, double height)
{
    double top = 0;
    // The new band goes below the lowest existing band plus a fixed gap: with one band at Top 0
    // and Height 20, the new Top is 38.89765; on a page with no bands it is 0.
    for (const TTemplateBand* b : Bands())
        top = std::max(top, b->Top() + b->Height() + 18.89765);
    auto band = std::make_unique<TTemplateBand>(TTemplateBand::ClassOfKind(kind));
    band->SetName(name);
    band->SetNumber(QStringLiteral("Height"), height);
    band->SetNumber(QStringLiteral("Left"), 0);
    band->SetNumber(QStringLiteral("Top"), top);
    band->SetNumber(QStringLiteral("Width"), PrintableWidth());
    // Data bands get RowCount 0, the same as BindDataSet writes when none is set.
    if (band->IsDataBand())
        band->SetInteger(QStringLiteral("RowCount"), 0);
    return static_cast<TTemplateBand*>(Insert(std::move(band)));
}

// --- list items and variables ------------------------------------------------------------

QString TTemplateListItem::Get(QStringView name) const
{
    // First match, or an empty string when the attribute is absent.
    for (const auto& a : Attributes)
        if (a.first == name)
            return a.second;
    return QString();
}

bool TTemplateListItem::Has(QStringView name) const
{
    return std::any_of(Attributes.begin(), Attributes.end(), [&](const auto& a) { return a.first == name; });
}

void TTemplateListItem::Set(const QString& name, const QString& value)
{
    for (auto& a : Attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    Attributes.emplace_back(name, value);
}

void TReportVariables::AddCategory(const QString& category)
{
    // A category is stored as an item whose name is a space plus the category, which keeps it
    // apart from variable names; an existing category is not added again, and a new one goes to
    // the end with a null value.
    const QString key = QLatin1Char(' ') + category;
    for (const auto& v : Items)
        if (v.Name == key)
            return;
    Items.push_back({key, QVariant(), {}});
}

void TReportVariables::AddVariable(const QString& category, const QString& name, const QVariant& value)
{
    // Any variable of this name is removed first, wherever it is, so the name ends up in this
    // category only.
    Remove(name);
    AddCategory(category);
    const QString key = QLatin1Char(' ') + category;
    auto it = std::find_if(Items.begin(), Items.end(), [&](const auto& v) { return v.Name == key; });
    // it starts on the category row, which AddCategory guarantees, and stops at the next category,
    // so the variable ends that category's run: [" A", x, " B", y] with AddVariable("A", "z")
    // gives [" A", x, z, " B", y].
    ++it;
    while (it != Items.end() && !it->IsCategory())
        ++it;
    Items.insert(it, {name, value, {}});
}

void TReportVariables::SetValue(const QString& name, const QVariant& value)
{
    for (auto& v : Items)
        if (!v.IsCategory() && v.Name == name) {
            v.Value = value;
            return;
        }
    // A new name is appended at the end, so it falls under whichever category is last.
    Items.push_back({name, value, {}});
}

bool TReportVariables::Remove(const QString& name)
{
    // Removes every variable of that name and reports whether any was found; category rows never
    // match.
    return std::erase_if(Items, [&](const auto& v) { return !v.IsCategory() && v.Name == name; }) > 0;
}

void TReportVariables::RemoveCategory(const QString& category)
{
    const QString key = QLatin1Char(' ') + category;
    std::vector<TReportVariable> kept;
    bool inside = false;
    // inside turns on at the category's row and off at the next category, so its variables go with
    // it, while variables before the first category stay.
    for (TReportVariable& v : Items) {
        if (v.IsCategory())
            inside = v.Name == key;
        if (!inside)
            kept.push_back(std::move(v));
    }
    Items = std::move(kept);
}

const TReportVariable* TReportVariables::Find(QStringView name) const
{
    // An exact match is tried across the whole list first, so a name differing only in case cannot
    // shadow it.
    for (const auto& v : Items)
        if (!v.IsCategory() && v.Name == name)
            return &v;
    for (const auto& v : Items)
        if (!v.IsCategory() && v.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QStringList TReportVariables::Categories() const
{
    QStringList list;
    for (const auto& v : Items)
        if (v.IsCategory())
            list << v.Name.mid(1);
    return list;
}

QStringList TReportVariables::Names(const QString& category) const
{
    QStringList list;
    QString current;
    // Variables before the first category are listed under the empty category name.
    for (const auto& v : Items) {
        if (v.IsCategory())
            current = v.Name.mid(1);
        else if (current == category)
            list << v.Name;
    }
    return list;
}

QString TReportVariables::CategoryOf(const QString& name) const
{
    // Returns the empty string both when the name is not found and when it comes before every
    // category.
    QString current;
    for (const auto& v : Items) {
        if (v.IsCategory())
            current = v.Name.mid(1);
        else if (v.Name == name)
            return current;
    }
    return QString();
}

// --- TReportTemplate -------------------------------------------------------------------

TReportTemplate::TReportTemplate() : RootElement(std::make_unique<TTemplateElement>(QStringLiteral("TfrxReport")))
{
    // A new template gets the root attributes a fresh file carries, a data page named Data, and
    // one report page; the root itself is a plain element.
    TTemplateElement& r = *RootElement;
    r.SetAttr(QStringLiteral("Version"), QStringLiteral("4.9"));
    r.SetAttr(QStringLiteral("DotMatrixReport"), QStringLiteral("False"));
    r.SetAttr(QStringLiteral("IniFile"), QStringLiteral("\\Software\\Pelicor\\Reports"));
    r.SetAttr(QStringLiteral("PreviewOptions.Buttons"), QStringLiteral("4095"));
    r.SetAttr(QStringLiteral("PreviewOptions.Zoom"), QStringLiteral("1"));
    r.SetAttr(QStringLiteral("PrintOptions.Printer"), QStringLiteral("Default"));
    r.SetAttr(QStringLiteral("PrintOptions.PrintOnSheet"), QStringLiteral("0"));
    r.SetAttr(QStringLiteral("ReportOptions.CreateDate"), QString());
    r.SetAttr(QStringLiteral("ReportOptions.Description.Text"), QString());
    r.SetAttr(QStringLiteral("ReportOptions.LastChange"), QString());
    r.SetAttr(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    r.SetAttr(QStringLiteral("ScriptText.Text"), QStringLiteral("begin\r\n\r\nend."));
    auto data = std::make_unique<TTemplateElement>(QStringLiteral("TfrxDataPage"));
    data->SetAttr(QStringLiteral("Name"), QStringLiteral("Data"));
    data->SetAttr(QStringLiteral("Height"), QStringLiteral("1000"));
    data->SetAttr(QStringLiteral("Left"), QStringLiteral("0"));
    data->SetAttr(QStringLiteral("Top"), QStringLiteral("0"));
    data->SetAttr(QStringLiteral("Width"), QStringLiteral("1000"));
    r.Insert(std::move(data));
    AddPage();
}

TReportTemplate::TReportTemplate(std::unique_ptr<TTemplateElement> root) : RootElement(std::move(root)) {}

std::vector<TTemplatePage*> TReportTemplate::Pages() const
{
    std::vector<TTemplatePage*> pages;
    for (const auto& k : RootElement->Children())
        if (auto* p = dynamic_cast<TTemplatePage*>(k.get()))
            pages.push_back(p);
    return pages;
}

TTemplatePage* TReportTemplate::AddPage(const QString& name)
{
    auto page = std::make_unique<TTemplatePage>(QStringLiteral("TfrxReportPage"));
    // An empty name takes the first free "PageN", which is Page1 on a new template.
    page->SetName(name.isEmpty() ? UniqueName(QStringLiteral("Page")) : name);
    // Paper of 210 by 297 with paper size code 9, portrait, margins of 10 on each side, and the
    // default font written out.
    page->SetPaper(210, 297, 9, false);
    page->SetMargins(10, 10, 10, 10);
    SetElementFont(*page, TTemplateFont());
    return static_cast<TTemplatePage*>(RootElement->Insert(std::move(page)));
}

void TReportTemplate::AddDataSetEntry(const QString& dataSetName, const QString& componentName)
{
    // Entries are unique by DataSetName; DataSet holds the component name.
    if (HasDataSetEntry(dataSetName))
        return;
    TTemplateListItem item;
    item.Set(QStringLiteral("DataSet"), componentName);
    item.Set(QStringLiteral("DataSetName"), dataSetName);
    DataSetList.push_back(std::move(item));
}

bool TReportTemplate::HasDataSetEntry(const QString& dataSetName) const
{
    return std::any_of(DataSetList.begin(), DataSetList.end(),
                       [&](const auto& i) { return i.Get(u"DataSetName") == dataSetName; });
}

std::vector<TTemplateElement*> TReportTemplate::AllElements() const
{
    std::vector<TTemplateElement*> all;
    // Pre-order and depth-first with the root included, so FindByName returns the first match in
    // document order.
    std::function<void(TTemplateElement*)> walk = [&](TTemplateElement* e) {
        all.push_back(e);
        for (const auto& k : e->Children())
            walk(k.get());
    };
    walk(RootElement.get());
    return all;
}

bool TReportTemplate::ContainsScript() const
{
    // Script text that is empty or only "begin end." with optional blanks and dot, in any case,
    // counts as no script; a new template's "begin\r\n\r\nend." matches.
    static const QRegularExpression emptyProgram(QStringLiteral("^\\s*(begin\\s*end\\s*\\.?)?\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (!emptyProgram.match(RootElement->Attr(u"ScriptText.Text")).hasMatch())
        return true;
    // Any attribute named "On" followed by an upper-case letter with a non-blank value counts as
    // script: "OnBeforePrint" does, "Only" does not.
    for (const TTemplateElement* e : AllElements())
        for (const auto& [name, value] : e->Attributes())
            if (name.startsWith(QLatin1String("On")) && name.size() > 2 && name[2].isUpper() &&
                !value.trimmed().isEmpty())
                return true;
    return false;
}

QString TReportTemplate::UniqueName(const QString& prefix) const
{
    // Names are collected once, and the smallest n from 1 not in use is taken; with Page1 and
    // Page2 present, "Page" gives Page3.
    QSet<QString> used;
    for (const TTemplateElement* e : AllElements())
        used.insert(e->Name());
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!used.contains(candidate))
            return candidate;
    }
}

TTemplateElement* TReportTemplate::FindByName(const QString& name) const
{
    // Null when no element has that name.
    for (TTemplateElement* e : AllElements())
        if (e->Name() == name)
            return e;
    return nullptr;
}
