#pragma once
// The editable model of a report template (.fr3). Every element keeps its class name,
// its attributes in file order and its children, whether we understand them or not, so
// a template read and written back keeps everything it had. Typed accessors read and
// write the attributes the engine and the designer work with; an attribute that is
// absent has the format's default.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

using TAttributeList = std::vector<std::pair<QString, QString>>;

// One element of the file: a class (the element name), attributes, children.
class TTemplateElement
{
public:
    explicit TTemplateElement(QString className);
    virtual ~TTemplateElement();
    TTemplateElement(const TTemplateElement&) = delete;
    TTemplateElement& operator=(const TTemplateElement&) = delete;

    const QString& ClassName() const { return Class; }
    QString Name() const { return Attr(u"Name"); }
    void SetName(const QString& name) { SetAttr(QStringLiteral("Name"), name); }

    // Attributes in file order. Setting a new one appends it.
    const TAttributeList& Attributes() const { return Attrs; }
    bool HasAttr(QStringView name) const;
    QString Attr(QStringView name, const QString& fallback = QString()) const;
    void SetAttr(const QString& name, const QString& value);
    void RemoveAttr(QStringView name);

    // Typed forms; an absent or unreadable attribute gives the fallback.
    double Number(QStringView name, double fallback = 0) const;
    void SetNumber(const QString& name, double value);
    qint64 Integer(QStringView name, qint64 fallback = 0) const;
    void SetInteger(const QString& name, qint64 value);
    bool Bool(QStringView name, bool fallback) const;
    void SetBool(const QString& name, bool value);
    QColor Color(QStringView name, const QColor& fallback) const;
    void SetColor(const QString& name, const QColor& color);

    // Character content of the element (templates carry none; kept if present).
    QString Text;

    // Children in file order.
    const std::vector<std::unique_ptr<TTemplateElement>>& Children() const { return Kids; }
    TTemplateElement* Parent() const { return Owner; }
    int IndexOf(const TTemplateElement* child) const;
    // Inserts at `index` (-1 or past the end: appends) and returns the child.
    TTemplateElement* Insert(std::unique_ptr<TTemplateElement> child, int index = -1);
    std::unique_ptr<TTemplateElement> Take(const TTemplateElement* child);
    // Deep copy with the same names (the caller renames where names must be unique).
    std::unique_ptr<TTemplateElement> Clone() const;

private:
    QString Class;
    TAttributeList Attrs;
    std::vector<std::unique_ptr<TTemplateElement>> Kids;
    TTemplateElement* Owner = nullptr;
};

// Creates the element type that fits the class name (band, view, page, plain element).
std::unique_ptr<TTemplateElement> CreateTemplateElement(const QString& className);

// --- fonts -------------------------------------------------------------------------

enum TFontStyleBit : int { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };

// Font as templates keep it: Height is negative, the em height in px at 96 dpi.
struct TTemplateFont {
    QString Name = QStringLiteral("Arial");
    int Height = -13;
    int Style = 0;
    QColor Color = QColor(0, 0, 0);
    int Charset = 1;

    double PointSize() const;                 // -Height * 72 / 96
    static int HeightForPoints(double points); // -round(points * 96 / 72)
    bool operator==(const TTemplateFont&) const = default;
};

// Reads the font of an element that owns Font.* and ParentFont; `inherited` is the
// parent's font, used when ParentFont is not "False".
TTemplateFont ElementFont(const TTemplateElement& element, const TTemplateFont& inherited);
// The Font.* attributes present on the element over `base` (pages keep their font so).
TTemplateFont ReadFontAttributes(const TTemplateElement& element, const TTemplateFont& base);
// Writes the font as the element's own (ParentFont="False").
void SetElementFont(TTemplateElement& element, const TTemplateFont& font);

// --- report objects ----------------------------------------------------------------

enum class TViewKind { Memo, Line, Shape, Picture, Other };
enum class THAlign { Left, Center, Right, Block };
enum class TVAlign { Top, Center, Bottom };
enum class TStretchMode { DontStretch, ActualHeight, MaxHeight };
// How an object moves when an object above it in its band grows: always, only when the
// grown object stands over it (their widths overlap), or never.
enum class TShiftMode { Always, WhenOverlapped, DontShift };
enum class TFrameStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };
enum class TFormatKind { Text, Numeric, DateTime, Boolean };
enum class TShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };
enum TFrameSide : int { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };

struct TTemplateFrame {
    int Sides = 0;            // TFrameSide bits
    double Width = 1;         // px
    QColor Color = QColor(0, 0, 0);   // invalid = none
    TFrameStyle Style = TFrameStyle::Solid;
    bool operator==(const TTemplateFrame&) const = default;
};

struct TDisplayFormat {
    TFormatKind Kind = TFormatKind::Text;
    QString FormatStr;
    QString DecimalSeparator;   // empty: the system's
    QString ThousandSeparator;  // empty: the system's
    bool operator==(const TDisplayFormat&) const = default;
};

// A report object: memo, line, shape, picture, or a class we only keep.
class TTemplateView : public TTemplateElement
{
public:
    using TTemplateElement::TTemplateElement;

    TViewKind Kind() const;
    static TViewKind KindOfClass(QStringView className);

    // Geometry in px at 96 dpi, relative to the band.
    QRectF Geometry() const;
    void SetGeometry(const QRectF& rect);
    bool Visible() const { return Bool(u"Visible", true); }
    void SetVisible(bool v) { SetBool(QStringLiteral("Visible"), v); }

    // Memo text with its [expressions]; lines separated by CR LF in the file.
    QString MemoText() const { return Attr(u"Text"); }
    void SetMemoText(const QString& text) { SetAttr(QStringLiteral("Text"), text); }

    QString DataSetName() const { return Attr(u"DataSetName"); }
    QString DataField() const { return Attr(u"DataField"); }
    // Binds the memo to a field and makes its text print that field.
    void BindField(const QString& dataSetName, const QString& field);

    bool ParentFont() const { return Bool(u"ParentFont", true); }

    THAlign HAlign() const;
    void SetHAlign(THAlign a);
    TVAlign VAlign() const;
    void SetVAlign(TVAlign a);
    bool WordWrap() const { return Bool(u"WordWrap", true); }
    void SetWordWrap(bool w) { SetBool(QStringLiteral("WordWrap"), w); }
    int Rotation() const { return int(Integer(u"Rotation", 0)); }
    double GapX() const { return Number(u"GapX", 2); }
    double GapY() const { return Number(u"GapY", 1); }
    double LineSpacing() const { return Number(u"LineSpacing", 2); }
    bool HideZeros() const { return Bool(u"HideZeros", false); }

    TTemplateFrame Frame() const;
    void SetFrame(const TTemplateFrame& frame);
    // Background: "Color", or "Fill.BackColor" of newer files; invalid = none.
    QColor FillColor() const;
    void SetFillColor(const QColor& color);

    TStretchMode StretchMode() const;
    void SetStretchMode(TStretchMode mode);
    TShiftMode ShiftMode() const;
    void SetShiftMode(TShiftMode mode);

    TDisplayFormat DisplayFormat() const;
    void SetDisplayFormat(const TDisplayFormat& format);

    // Lines and shapes.
    bool Diagonal() const { return Bool(u"Diagonal", false); }
    TShapeKind Shape() const;
    void SetShape(TShapeKind kind);
    double Curve() const { return Number(u"Curve", 0); }
};

// --- bands ---------------------------------------------------------------------------

enum class TBandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, Header, Footer,
    MasterData, DetailData, SubdetailData, DataBand4, DataBand5, DataBand6,
    GroupHeader, GroupFooter, Child, ColumnHeader, ColumnFooter, Overlay, Unknown
};

class TTemplateBand : public TTemplateElement
{
public:
    using TTemplateElement::TTemplateElement;

    TBandKind Kind() const { return KindOfClass(ClassName()); }
    static TBandKind KindOfClass(QStringView className);
    static QString ClassOfKind(TBandKind kind);
    // 1..6 for data bands, 0 for the rest.
    int DataLevel() const;
    bool IsDataBand() const { return DataLevel() > 0; }

    double Top() const { return Number(u"Top", 0); }
    void SetTop(double top) { SetNumber(QStringLiteral("Top"), top); }
    double Height() const { return Number(u"Height", 0); }
    void SetHeight(double h) { SetNumber(QStringLiteral("Height"), h); }
    bool Visible() const { return Bool(u"Visible", true); }
    bool Stretched() const { return Bool(u"Stretched", false); }
    void SetStretched(bool s) { SetBool(QStringLiteral("Stretched"), s); }
    bool StartNewPage() const { return Bool(u"StartNewPage", false); }
    QString ChildBandName() const { return Attr(u"Child"); }

    // Data bands.
    QString DataSetName() const { return Attr(u"DataSetName"); }
    void BindDataSet(const QString& dataSetName, const QString& componentName = QString());
    int RowCount() const { return int(Integer(u"RowCount", 0)); }
    bool PrintIfDetailEmpty() const { return Bool(u"PrintIfDetailEmpty", false); }
    // A row printed with its details on one page when they fit on a page.
    bool KeepTogether() const { return Bool(u"KeepTogether", false); }

    // Page header and footer, headers.
    bool PrintOnFirstPage() const { return Bool(u"PrintOnFirstPage", true); }
    bool PrintOnLastPage() const { return Bool(u"PrintOnLastPage", true); }
    bool ReprintOnNewPage() const { return Bool(u"ReprintOnNewPage", false); }
    QString Condition() const { return Attr(u"Condition"); }

    std::vector<TTemplateView*> Views() const;
    // Adds a memo (or line, shape) with a unique name from `report`'s naming.
    TTemplateView* AddView(TViewKind kind, const QString& name, const QRectF& geometry);
};

// --- pages ---------------------------------------------------------------------------

constexpr double kPxPerMm = 3.77953;   // geometry is in px at 96 dpi

class TTemplatePage : public TTemplateElement
{
public:
    using TTemplateElement::TTemplateElement;

    double PaperWidth() const { return Number(u"PaperWidth", 210); }
    double PaperHeight() const { return Number(u"PaperHeight", 297); }
    double LeftMargin() const { return Number(u"LeftMargin", 10); }
    double RightMargin() const { return Number(u"RightMargin", 10); }
    double TopMargin() const { return Number(u"TopMargin", 10); }
    double BottomMargin() const { return Number(u"BottomMargin", 10); }
    bool Landscape() const { return Attr(u"Orientation") == QLatin1String("poLandscape"); }
    // Paper in mm; landscape swaps width and height as the file already does.
    void SetPaper(double widthMm, double heightMm, int paperSize, bool landscape);
    void SetMargins(double left, double top, double right, double bottom);
    bool TitleBeforeHeader() const { return Bool(u"TitleBeforeHeader", false); }

    // Printable area in px.
    double PrintableWidth() const { return (PaperWidth() - LeftMargin() - RightMargin()) * kPxPerMm; }
    double PrintableHeight() const { return (PaperHeight() - TopMargin() - BottomMargin()) * kPxPerMm; }

    std::vector<TTemplateBand*> Bands() const;
    // Adds a band of `kind` below the lowest band, full printable width.
    TTemplateBand* AddBand(TBandKind kind, const QString& name, double height);
};

// --- the report ----------------------------------------------------------------------

// An item of the data set or variable list: the attributes of one entry.
struct TTemplateListItem {
    TAttributeList Attributes;
    QString Get(QStringView name) const;
    bool Has(QStringView name) const;
    void Set(const QString& name, const QString& value);
    bool operator==(const TTemplateListItem&) const = default;
};

// A report variable. A category is an entry whose name starts with a space.
struct TReportVariable {
    QString Name;
    // A QString is an expression as the file keeps it (texts in single quotes); any
    // other type is a value used as it is; null means no value.
    QVariant Value;
    TAttributeList Extra;   // attributes of the entry we do not know
    bool IsCategory() const { return Name.startsWith(QLatin1Char(' ')); }
    bool operator==(const TReportVariable&) const = default;
};

class TReportVariables
{
public:
    void Clear() { Items.clear(); }
    bool IsEmpty() const { return Items.empty(); }
    // Adds the category " <category>" at the end (no-op when it exists).
    void AddCategory(const QString& category);
    // Adds (or replaces the value of) `name`, placed at the end of the category, which
    // is created when missing.
    void AddVariable(const QString& category, const QString& name, const QVariant& value);
    // Sets the value of an existing variable, or adds it at the end of the list.
    void SetValue(const QString& name, const QVariant& value);
    bool Remove(const QString& name);
    // Removes the category " <category>" with every variable under it; the other
    // categories and their variables stay as they are.
    void RemoveCategory(const QString& category);
    // Exact name first, then ignoring case; categories are never found.
    const TReportVariable* Find(QStringView name) const;
    QStringList Categories() const;              // without the leading space
    QStringList Names(const QString& category) const;
    QString CategoryOf(const QString& name) const;

    std::vector<TReportVariable> Items;
    bool operator==(const TReportVariables&) const = default;
};

// Where the lists of data sets and variables live in the file.
enum class TListForm { PropData, Elements };

class TReportTemplate
{
public:
    // An empty report with the presets of new templates: script language PascalScript,
    // one A4 portrait page, 10 mm margins, Arial at height -13.
    TReportTemplate();
    // Wraps a root element read from a file.
    explicit TReportTemplate(std::unique_ptr<TTemplateElement> root);

    TTemplateElement& Root() { return *RootElement; }
    const TTemplateElement& Root() const { return *RootElement; }

    std::vector<TTemplatePage*> Pages() const;
    TTemplatePage* AddPage(const QString& name = QString());

    // Data sets enabled in the template (the designer lists them; bands bind by name).
    std::vector<TTemplateListItem> DataSetList;
    void AddDataSetEntry(const QString& dataSetName, const QString& componentName);
    bool HasDataSetEntry(const QString& dataSetName) const;

    TReportVariables Variables;
    TListForm ListForm = TListForm::PropData;

    // The binary property stream as read (form A) with the lists decoded from it; the
    // writer emits it unchanged when the lists were not changed.
    QByteArray OriginalPropData;
    std::vector<TTemplateListItem> OriginalDataSetList;
    TReportVariables OriginalVariables;

    // True when the template has script text beyond the empty program or objects with
    // event handlers: such scripts are kept but never run.
    bool ContainsScript() const;
    // A name not used by any element yet: prefix + the lowest free number.
    QString UniqueName(const QString& prefix) const;
    TTemplateElement* FindByName(const QString& name) const;
    // Every element of the tree, depth first.
    std::vector<TTemplateElement*> AllElements() const;

private:
    std::unique_ptr<TTemplateElement> RootElement;
};
