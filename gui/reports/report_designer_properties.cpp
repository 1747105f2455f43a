/*
 * Builds and runs the property panel for the element the designer selects. Rebuild clears the form
 * and, by the element's dynamic type, adds rows for an object, a band or the page. Each row
 * registers a refresher lambda that copies the element's current value into its widget, and a
 * handler that turns a user edit into an undoable step through Edit and the document's Change.
 * Refresh runs the refreshers with Filling set, so widget signals raised while filling record
 * nothing. The document's Changed signal closes the loop: after every step, undo or redo the rows
 * refresh, or the panel empties once the element has left the template.
 */
#include "gui/reports/report_designer_properties.h"

#include "gui/reports/report_designer_document.h"
#include "gui/reports/report_window_texts.h"
#include "model/messages.h"
#include "reports/engine/report.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace T = ReportWindowText;

namespace {

// Successive text edits, or successive format-string edits, of the same memo fold into one undo
// step, so a typed word undoes at once. The other rows pass -1 and never merge.
enum { kTextMergeKey = 10, kFormatMergeKey = 11 };

// Paper sizes a page can be set to: the code the file keeps, and the size in mm.
struct TPaper {
    int Code;
    const char* Name;
    double Width, Height;
};
// The codes are matched against the page's PaperSize attribute in AddPageRows. The sizes are
// portrait, width before height.
constexpr TPaper kPapers[] = {{9, "A4", 210, 297}, {8, "A3", 297, 420}, {11, "A5", 148, 210}, {1, "Letter", 215.9, 279.4}};

// Values are shown to 0.01 mm. With keyboard tracking off, valueChanged fires when typing ends
// (Enter, focus loss) or on a step, so typing 12.5 makes one edit instead of three.
QDoubleSpinBox* MmBox(double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox;
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setSingleStep(1);
    box->setKeyboardTracking(false);
    return box;
}

QComboBox* ChoiceBox(const QStringList& choices)
{
    auto* box = new QComboBox;
    box->addItems(choices);
    return box;
}

void SetSwatch(QToolButton* button, const QColor& color)
{
    // The colour kept in this property is what the colour dialogs open with. An invalid colour
    // (none set) is painted as a white swatch.
    button->setProperty("color", color);
    QPixmap swatch(28, 14);
    swatch.fill(color.isValid() ? color : QColor(Qt::white));
    button->setIcon(QIcon(swatch));
}

} // namespace

TDesignerProperties::TDesignerProperties(TDesignerDocument& document, QWidget* parent)
    : QWidget(parent), Document(document)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    Body = new QWidget;
    Form = new QFormLayout(Body);
    Form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    scroll->setWidget(Body);
    // A step, undo or redo may have taken the shown element out of the template, for example by
    // deleting it or by undoing its insertion. The panel then empties instead of refreshing rows
    // bound to that element.
    connect(&Document, &TDesignerDocument::Changed, this, [this] {
        if (Current && !Document.Contains(Current))
            SetElement(nullptr);
        else
            Refresh();
    });
}

void TDesignerProperties::SetElement(TTemplateElement* element)
{
    Current = element;
    Rebuild();
}

QWidget* TDesignerProperties::Editor(const QString& label) const
{
    // The first pair whose label matches wins; null when no row has that label.
    for (const auto& [name, editor] : Editors)
        if (name == label)
            return editor;
    return nullptr;
}

void TDesignerProperties::Refresh()
{
    // Filling makes Edit ignore the signals raised by setValue, setText and setCurrentIndex below,
    // so copying values into widgets never records a step.
    Filling = true;
    for (const auto& refresh : Refreshers)
        refresh();
    Filling = false;
}

void TDesignerProperties::Edit(const QString& label, const std::function<void(TTemplateElement&)>& edit, int mergeKey)
{
    // Nothing is recorded while filling or with no element; the step text names the row's label.
    if (Filling || !Current)
        return;
    Document.Change(Current, T::PropertyStep(label), edit, mergeKey);
}

void TDesignerProperties::AddRow(const QString& label, QWidget* editor)
{
    Form->addRow(label, editor);
    // Registered so that Editor finds the widget by its label. Rows added straight to Form are
    // registered by hand where they are built.
    Editors.emplace_back(label, editor);
}

void TDesignerProperties::Rebuild()
{
    // removeRow deletes the rows' widgets. The refreshers captured those widgets and the old
    // element by reference, so both lists are cleared before the new rows are built.
    while (Form->rowCount() > 0)
        Form->removeRow(0);
    Editors.clear();
    Refreshers.clear();
    // A view is tried first, then a band, then a page; null or any other element leaves the form
    // empty.
    if (auto* view = dynamic_cast<TTemplateView*>(Current))
        AddViewRows(*view);
    else if (auto* band = dynamic_cast<TTemplateBand*>(Current))
        AddBandRows(*band);
    else if (auto* page = dynamic_cast<TTemplatePage*>(Current))
        AddPageRows(*page);
    Refresh();
}

void TDesignerProperties::AddNameRow(TTemplateElement& element)
{
    auto* edit = new QLineEdit;
    AddRow(T::NameLabel(), edit);
    Refreshers.push_back([edit, &element] {
        // Compared first, so a refresh does not reset the text of an unchanged field.
        if (edit->text() != element.Name())
            edit->setText(element.Name());
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, &element] {
        const QString name = edit->text().trimmed();
        // An unchanged name makes no step and shows no warning.
        if (Filling || name == element.Name())
            return;
        QString problem;
        // An empty name, or one the template already has, is refused: the field goes back to the
        // current name and a warning is shown.
        if (name.isEmpty())
            problem = T::NameEmpty();
        else if (Document.Template().FindByName(name))
            problem = T::NameTaken(name);
        if (!problem.isEmpty()) {
            edit->setText(element.Name());
            ShowWarning(problem);
            return;
        }
        // A band printed as another band's child is named there too: renamed together.
        const QString old = element.Name();
        // The rename and every Child attribute naming the old name go into one macro, so one undo
        // restores both. Renaming Band1 to Detail turns each Child="Band1" into Child="Detail".
        Document.UndoStack().beginMacro(T::PropertyStep(T::NameLabel()));
        Edit(T::NameLabel(), [&name](TTemplateElement& e) { e.SetName(name); });
        for (TTemplateElement* e : Document.Template().AllElements())
            if (e->Attr(u"Child") == old)
                Document.Change(e, T::PropertyStep(T::NameLabel()),
                                [&name](TTemplateElement& band) { band.SetAttr(QStringLiteral("Child"), name); });
        Document.UndoStack().endMacro();
    });
}

void TDesignerProperties::AddViewRows(TTemplateView& view)
{
    AddNameRow(view);
    // Memo rows come before the geometry rows. The switch then adds rows by kind: memos get frame
    // sides and fill, lines get frame width, style and colour only, shapes get a frame without
    // side boxes and a fill, pictures get sides and fill, and other objects get nothing more.
    if (view.Kind() == TViewKind::Memo)
        AddMemoRows(view);
    AddGeometryRows(view);
    switch (view.Kind()) {
    case TViewKind::Memo:
        AddFrameRows(view, true);
        AddFillRow(view);
        break;
    case TViewKind::Line:
        AddFrameRows(view, false);
        break;
    case TViewKind::Shape:
    case TViewKind::Picture:
        AddFrameRows(view, view.Kind() == TViewKind::Picture);
        AddFillRow(view);
        break;
    case TViewKind::Other:
        break;
    }
}

void TDesignerProperties::AddMemoRows(TTemplateView& view)
{
    auto* text = new QPlainTextEdit;
    // Tab leaves the field instead of typing a tab into the memo.
    text->setTabChangesFocus(true);
    text->setMinimumHeight(60);
    text->setMaximumHeight(110);
    AddRow(T::TextLabel(), text);
    Refreshers.push_back([text, &view] {
        // Carriage returns are stripped for display, so the stored CR LF text compares equal to
        // the widget's LF text and an unchanged memo is not reset.
        const QString shown = view.MemoText().remove(QLatin1Char('\r'));
        if (text->toPlainText() != shown)
            text->setPlainText(shown);
    });
    connect(text, &QPlainTextEdit::textChanged, this, [this, text] {
        // Lines of memo texts end in CR LF in template files.
        const QString value = text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // textChanged fires on every keystroke; kTextMergeKey folds the keystrokes on this memo
        // into one step.
        Edit(T::TextLabel(), [&value](TTemplateElement& e) { static_cast<TTemplateView&>(e).SetMemoText(value); },
             kTextMergeKey);
    });

    AddFontRows(view);

    auto* halign = ChoiceBox(T::HAlignChoices());
    AddRow(T::HAlignLabel(), halign);
    // The combo box index is the enum value in both directions, so the choice list must follow the
    // order of THAlign; the same holds for the other choice rows.
    Refreshers.push_back([halign, &view] { halign->setCurrentIndex(int(view.HAlign())); });
    connect(halign, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edit(T::HAlignLabel(), [i](TTemplateElement& e) { static_cast<TTemplateView&>(e).SetHAlign(THAlign(i)); });
    });
    auto* valign = ChoiceBox(T::VAlignChoices());
    AddRow(T::VAlignLabel(), valign);
    Refreshers.push_back([valign, &view] { valign->setCurrentIndex(int(view.VAlign())); });
    connect(valign, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edit(T::VAlignLabel(), [i](TTemplateElement& e) { static_cast<TTemplateView&>(e).SetVAlign(TVAlign(i)); });
    });
    auto* wrap = new QCheckBox(T::WordWrap());
    AddRow(QString(), wrap);
    // AddRow registered the box under an empty label; the pair is relabelled so that Editor finds
    // it by the check box's text.
    Editors.back().first = T::WordWrap();
    Refreshers.push_back([wrap, &view] { wrap->setChecked(view.WordWrap()); });
    connect(wrap, &QCheckBox::toggled, this, [this](bool on) {
        Edit(T::WordWrap(), [on](TTemplateElement& e) {
            // The format writes only a word wrap that is off.
            if (on)
                e.RemoveAttr(u"WordWrap");
            else
                static_cast<TTemplateView&>(e).SetWordWrap(false);
        });
    });

    auto* stretch = ChoiceBox(T::StretchChoices());
    AddRow(T::StretchLabel(), stretch);
    Refreshers.push_back([stretch, &view] { stretch->setCurrentIndex(int(view.StretchMode())); });
    connect(stretch, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edit(T::StretchLabel(),
             [i](TTemplateElement& e) { static_cast<TTemplateView&>(e).SetStretchMode(TStretchMode(i)); });
    });

    auto* kind = ChoiceBox(T::FormatKindChoices());
    AddRow(T::FormatKindLabel(), kind);
    auto* format = new QLineEdit;
    format->setPlaceholderText(QStringLiteral("%2.3f, dd.mm.yyyy"));
    AddRow(T::FormatStringLabel(), format);
    Refreshers.push_back([kind, format, &view] {
        // The kind and the format string both edit DisplayFormat. Each handler reads the whole
        // format, changes one part and writes it back, so the other part survives.
        const TDisplayFormat f = view.DisplayFormat();
        kind->setCurrentIndex(int(f.Kind));
        if (format->text() != f.FormatStr)
            format->setText(f.FormatStr);
    });
    connect(kind, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edit(T::FormatKindLabel(), [i](TTemplateElement& e) {
            auto& v = static_cast<TTemplateView&>(e);
            TDisplayFormat f = v.DisplayFormat();
            f.Kind = TFormatKind(i);
            v.SetDisplayFormat(f);
        });
    });
    // textEdited is raised only by typing, not by the refresher's setText.
    connect(format, &QLineEdit::textEdited, this, [this](const QString& text) {
        Edit(T::FormatStringLabel(),
             [&text](TTemplateElement& e) {
                 auto& v = static_cast<TTemplateView&>(e);
                 TDisplayFormat f = v.DisplayFormat();
                 f.FormatStr = text;
                 v.SetDisplayFormat(f);
             },
             kFormatMergeKey);
    });
}

void TDesignerProperties::AddFontRows(TTemplateView& view)
{
    // Starts from the font the element prints with (its own attributes over its band's and
    // page's), changes one property and writes the whole result back with SetElementFont.
    const auto editFont = [this](const QString& label, std::function<void(TTemplateFont&)> change) {
        Edit(label, [&change](TTemplateElement& e) {
            TTemplateFont f = TDesignerDocument::FontOf(e);
            change(f);
            SetElementFont(e, f);
        });
    };

    auto* family = new QComboBox;
    // Editable, so a family outside the list can be typed; blank names are ignored and the rest
    // are trimmed.
    family->setEditable(true);
    family->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")});
    AddRow(T::FontLabel(), family);
    Refreshers.push_back([family, &view] {
        const QString name = TDesignerDocument::FontOf(view).Name;
        if (family->currentText() != name)
            family->setCurrentText(name);
    });
    connect(family, &QComboBox::currentTextChanged, this, [editFont](const QString& name) {
        if (!name.trimmed().isEmpty())
            editFont(T::FontLabel(), [name](TTemplateFont& f) { f.Name = name.trimmed(); });
    });

    auto* size = new QDoubleSpinBox;
    size->setRange(4, 96);
    size->setDecimals(1);
    size->setSingleStep(0.5);
    size->setKeyboardTracking(false);
    AddRow(T::FontSizeLabel(), size);
    // Shown in points; an edit converts the points to the stored Height through HeightForPoints.
    // The range is 4 to 96 pt.
    Refreshers.push_back([size, &view] { size->setValue(TDesignerDocument::FontOf(view).PointSize()); });
    connect(size, &QDoubleSpinBox::valueChanged, this, [editFont](double points) {
        editFont(T::FontSizeLabel(), [points](TTemplateFont& f) { f.Height = TTemplateFont::HeightForPoints(points); });
    });

    auto* styles = new QWidget;
    auto* grid = new QGridLayout(styles);
    grid->setContentsMargins(0, 0, 0, 0);
    // Two columns: Bold at (0,0), Italic at (0,1), Underline at (1,0). Each box is registered
    // under its own label, since the grid is added to Form directly.
    const std::pair<QString, int> bits[] = {{T::Bold(), FontBold}, {T::Italic(), FontItalic}, {T::Underline(), FontUnderline}};
    int cell = 0;
    for (const auto& [label, bit] : bits) {
        auto* box = new QCheckBox(label);
        grid->addWidget(box, cell / 2, cell % 2);
        ++cell;
        Editors.emplace_back(label, box);
        Refreshers.push_back([box, bit, &view] { box->setChecked(TDesignerDocument::FontOf(view).Style & bit); });
        connect(box, &QCheckBox::toggled, this, [editFont, label, bit](bool on) {
            // Sets or clears only this style's bit and keeps the others.
            editFont(label, [on, bit](TTemplateFont& f) { f.Style = on ? (f.Style | bit) : (f.Style & ~bit); });
        });
    }
    Form->addRow(QString(), styles);

    auto* color = new QToolButton;
    AddRow(T::TextColor(), color);
    Refreshers.push_back([color, &view] { SetSwatch(color, TDesignerDocument::FontOf(view).Color); });
    connect(color, &QToolButton::clicked, this, [this, color, editFont] {
        // The dialog opens with the shown colour; a cancelled dialog returns an invalid colour and
        // records no step.
        const QColor chosen = QColorDialog::getColor(color->property("color").value<QColor>(), this, T::ChooseColor());
        if (chosen.isValid())
            editFont(T::TextColor(), [chosen](TTemplateFont& f) { f.Color = chosen; });
    });
}

void TDesignerProperties::AddFrameRows(TTemplateView& view, bool sides)
{
    // Same pattern as the font edits: read the frame, change one part, write the whole frame back.
    const auto editFrame = [this](const QString& label, std::function<void(TTemplateFrame&)> change) {
        Edit(label, [&change](TTemplateElement& e) {
            auto& v = static_cast<TTemplateView&>(e);
            TTemplateFrame f = v.Frame();
            change(f);
            v.SetFrame(f);
        });
    };
    if (sides) {
        auto* box = new QWidget;
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        const QStringList names = T::FrameSides();
        // Paired by index with the names from T::FrameSides(), so that list must run left, right,
        // top, bottom. Each box is registered as the frame label followed by the side's name.
        const int bits[] = {FrameLeft, FrameRight, FrameTop, FrameBottom};
        for (int i = 0; i < 4; ++i) {
            auto* check = new QCheckBox(names[i]);
            grid->addWidget(check, i / 2, i % 2);
            Editors.emplace_back(T::FrameLabel() + names[i], check);
            const int bit = bits[i];
            Refreshers.push_back([check, bit, &view] { check->setChecked(view.Frame().Sides & bit); });
            connect(check, &QCheckBox::toggled, this, [editFrame, bit](bool on) {
                editFrame(T::FrameLabel(), [on, bit](TTemplateFrame& f) { f.Sides = on ? (f.Sides | bit) : (f.Sides & ~bit); });
            });
        }
        Form->addRow(T::FrameLabel(), box);
    }
    auto* width = new QDoubleSpinBox;
    // The frame width goes from 0.1 to 20 in steps of 0.5.
    width->setRange(0.1, 20);
    width->setDecimals(1);
    width->setSingleStep(0.5);
    width->setKeyboardTracking(false);
    AddRow(T::FrameWidthLabel(), width);
    Refreshers.push_back([width, &view] { width->setValue(view.Frame().Width); });
    connect(width, &QDoubleSpinBox::valueChanged, this, [editFrame](double w) {
        editFrame(T::FrameWidthLabel(), [w](TTemplateFrame& f) { f.Width = w; });
    });
    auto* style = ChoiceBox(T::FrameStyleChoices());
    AddRow(T::FrameStyleLabel(), style);
    Refreshers.push_back([style, &view] { style->setCurrentIndex(int(view.Frame().Style)); });
    connect(style, &QComboBox::currentIndexChanged, this, [editFrame](int i) {
        editFrame(T::FrameStyleLabel(), [i](TTemplateFrame& f) { f.Style = TFrameStyle(i); });
    });
    auto* color = new QToolButton;
    AddRow(T::FrameColor(), color);
    Refreshers.push_back([color, &view] { SetSwatch(color, view.Frame().Color); });
    connect(color, &QToolButton::clicked, this, [this, color, editFrame] {
        const QColor chosen = QColorDialog::getColor(color->property("color").value<QColor>(), this, T::ChooseColor());
        if (chosen.isValid())
            editFrame(T::FrameColor(), [chosen](TTemplateFrame& f) { f.Color = chosen; });
    });
}

void TDesignerProperties::AddFillRow(TTemplateView& view)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* color = new QToolButton;
    auto* none = new QCheckBox(T::NoFill());
    row->addWidget(color);
    row->addWidget(none);
    row->addStretch();
    Form->addRow(T::FillLabel(), box);
    Editors.emplace_back(T::FillLabel(), none);
    // The None box is ticked exactly when the fill colour is invalid.
    Refreshers.push_back([color, none, &view] {
        SetSwatch(color, view.FillColor());
        none->setChecked(!view.FillColor().isValid());
    });
    connect(none, &QCheckBox::toggled, this, [this](bool on) {
        Edit(T::FillLabel(), [on](TTemplateElement& e) {
            auto& v = static_cast<TTemplateView&>(e);
            // Ticked: an invalid colour, meaning no fill. Unticked: the colour the object had, or
            // white if it had none; a memo with no fill that is unticked gets white.
            v.SetFillColor(on ? QColor() : (v.FillColor().isValid() ? v.FillColor() : QColor(Qt::white)));
        });
    });
    connect(color, &QToolButton::clicked, this, [this, color] {
        const QColor chosen = QColorDialog::getColor(color->property("color").value<QColor>(), this, T::ChooseColor());
        if (chosen.isValid())
            Edit(T::FillLabel(), [chosen](TTemplateElement& e) { static_cast<TTemplateView&>(e).SetFillColor(chosen); });
    });
}

void TDesignerProperties::AddGeometryRows(TTemplateView& view)
{
    const std::pair<QString, const char*> fields[] = {
        {T::LeftLabel(), "Left"}, {T::TopLabel(), "Top"}, {T::WidthLabel(), "Width"}, {T::HeightLabel(), "Height"}};
    for (const auto& [label, attr] : fields) {
        // Left and Top may go down to -1000 mm; Width and Height start at 0; all four go up to
        // 2000 mm.
        const bool size = QLatin1String(attr) == QLatin1String("Width") || QLatin1String(attr) == QLatin1String("Height");
        auto* box = MmBox(size ? 0 : -1000, 2000);
        AddRow(label, box);
        const QString name = QLatin1String(attr);
        // Stored in px, shown in mm.
        Refreshers.push_back([box, name, &view] { box->setValue(view.Number(name) / kPxPerMm); });
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, label, name](double mm) {
            Edit(label, [&](TTemplateElement& e) {
                // The shown value is rounded to 0.01 mm; an untouched one keeps its digits.
                if (std::abs(e.Number(name) / kPxPerMm - mm) >= 0.005)
                    e.SetNumber(name, mm * kPxPerMm);
            });
        });
    }
}

void TDesignerProperties::AddBandRows(TTemplateBand& band)
{
    AddNameRow(band);
    auto* height = MmBox(0, 2000);
    AddRow(T::HeightLabel(), height);
    // The band height is shown in mm from its px value and compared with the same 0.005 mm
    // threshold.
    Refreshers.push_back([height, &band] { height->setValue(band.Height() / kPxPerMm); });
    connect(height, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        Edit(T::HeightLabel(), [mm](TTemplateElement& e) {
            if (std::abs(static_cast<TTemplateBand&>(e).Height() / kPxPerMm - mm) >= 0.005)
                static_cast<TTemplateBand&>(e).SetHeight(mm * kPxPerMm);
        });
    });
    if (band.IsDataBand()) {
        auto* sets = new QComboBox;
        // Index 0 means no data set; after it come the names of the sets the report registers.
        sets->addItem(T::NoDataSet());
        for (const TReportDataSet* set : Document.Report().DataSets())
            sets->addItem(set->Name());
        AddRow(T::DataSetLabel(), sets);
        Refreshers.push_back([sets, &band] {
            const QString name = band.DataSetName();
            if (!name.isEmpty() && sets->findText(name) < 0)
                sets->addItem(name);   // a set the program does not register stays visible
            sets->setCurrentIndex(name.isEmpty() ? 0 : sets->findText(name));
        });
        // activated fires only on a user's choice, so the refresher's setCurrentIndex records
        // nothing even without Filling.
        connect(sets, &QComboBox::activated, this, [this, sets](int i) {
            const QString name = i == 0 ? QString() : sets->itemText(i);
            const TReportDataSet* set = Document.Report().FindDataSet(name);
            Edit(T::DataSetLabel(), [&](TTemplateElement& e) {
                auto& b = static_cast<TTemplateBand&>(e);
                // No set removes both binding attributes. Otherwise BindDataSet gets the component
                // name, which is empty for a set the engine does not know, such as a name the
                // refresher added.
                if (name.isEmpty()) {
                    b.RemoveAttr(u"DataSet");
                    b.RemoveAttr(u"DataSetName");
                } else {
                    b.BindDataSet(name, set ? set->ComponentName() : QString());
                }
            });
        });
    }
    const std::pair<QString, const char*> flags[] = {{T::Stretched(), "Stretched"}, {T::StartNewPage(), "StartNewPage"}};
    for (const auto& [label, attr] : flags) {
        auto* box = new QCheckBox(label);
        Form->addRow(QString(), box);
        Editors.emplace_back(label, box);
        const QString name = QLatin1String(attr);
        Refreshers.push_back([box, name, &band] { box->setChecked(band.Bool(name, false)); });
        // Ticked writes true; unticked removes the attribute, which then reads as false.
        connect(box, &QCheckBox::toggled, this, [this, label, name](bool on) {
            Edit(label, [&](TTemplateElement& e) {
                if (on)
                    e.SetBool(name, true);
                else
                    e.RemoveAttr(name);
            });
        });
    }
}

void TDesignerProperties::AddPageRows(TTemplatePage& page)
{
    auto* paper = new QComboBox;
    for (const TPaper& p : kPapers)
        paper->addItem(QLatin1String(p.Name), p.Code);
    AddRow(T::PaperLabel(), paper);
    auto* orientation = ChoiceBox(T::OrientationChoices());
    AddRow(T::OrientationLabel(), orientation);
    Refreshers.push_back([paper, orientation, &page] {
        // A page without a PaperSize is taken as code 9, the A4 entry.
        const int at = paper->findData(int(page.Integer(u"PaperSize", 9)));
        if (at < 0) {
            // A size this panel does not offer (custom paper) is shown as it is.
            const QString custom = QStringLiteral("%1 x %2 мм").arg(page.PaperWidth()).arg(page.PaperHeight());
            if (paper->findText(custom) < 0)
                paper->addItem(custom, int(page.Integer(u"PaperSize", 256)));
            paper->setCurrentIndex(paper->findText(custom));
        } else {
            paper->setCurrentIndex(at);
        }
        orientation->setCurrentIndex(page.Landscape() ? 1 : 0);
    });
    // Shared by both combo boxes, and reads both each time, so a change of either writes paper and
    // orientation together.
    const auto applyPaper = [this, paper, orientation] {
        const int code = paper->currentData().toInt();
        const bool landscape = orientation->currentIndex() == 1;
        Edit(T::PaperLabel(), [code, landscape](TTemplateElement& e) {
            auto& p = static_cast<TTemplatePage&>(e);
            // Landscape pages store width and height swapped, so they are turned back to portrait
            // first; a code missing from kPapers keeps the page's current size. Turning an A4
            // portrait page to landscape gives SetPaper(297, 210, 9, true).
            double w = p.Landscape() ? p.PaperHeight() : p.PaperWidth();
            double h = p.Landscape() ? p.PaperWidth() : p.PaperHeight();
            for (const TPaper& known : kPapers)
                if (known.Code == code) {
                    w = known.Width;
                    h = known.Height;
                }
            // Landscape pages keep the swapped width and height, as template files do.
            p.SetPaper(landscape ? h : w, landscape ? w : h, code, landscape);
        });
    };
    connect(paper, &QComboBox::activated, this, applyPaper);
    connect(orientation, &QComboBox::activated, this, applyPaper);

    const std::pair<QString, const char*> margins[] = {{T::LeftMarginLabel(), "LeftMargin"},
                                                       {T::TopMarginLabel(), "TopMargin"},
                                                       {T::RightMarginLabel(), "RightMargin"},
                                                       {T::BottomMarginLabel(), "BottomMargin"}};
    for (const auto& [label, attr] : margins) {
        auto* box = MmBox(0, 200);
        AddRow(label, box);
        const QString name = QLatin1String(attr);
        // Margins are stored in mm with no px conversion, and read as 10 mm when absent.
        Refreshers.push_back([box, name, &page] { box->setValue(page.Number(name, 10)); });
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, label, name](double mm) {
            Edit(label, [&](TTemplateElement& e) {
                // The same 0.005 mm threshold keeps an untouched margin's full digits.
                if (std::abs(e.Number(name, 10) - mm) >= 0.005)
                    e.SetNumber(name, mm);
            });
        });
    }
}
