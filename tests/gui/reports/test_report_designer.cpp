// The template designer: the data tree, dropping fields, moving and resizing with the
// mouse and the keyboard, the property panel, undo and redo, saving and its preview.
#include "gui/reports/report_designer.h"
#include "gui/reports/report_designer_canvas.h"
#include "gui/reports/report_designer_document.h"
#include "gui/reports/report_designer_properties.h"
#include "report_ui_fixture.h"
#include "reports/engine/template_codec.h"

#include <QFont>
#include <QFontMetricsF>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The binary list stream of a template written by the older form: data set "ChannelsDS"
// shown as "Channels", category " Params", variable "Title" = 'Protocol'.
const char* const kPropData =
    "08446174617365747301010C2C00000020446174615365743D224368616E6E656C7344532220446174615365744E616D653D224368"
    "616E6E656C73220000095661726961626C657301010C0F000000204E616D653D2220506172616D732200010C20000000204E616D65"
    "3D225469746C65222056616C75653D222750726F746F636F6C27220000055374796C650100";

// Fixture that builds a report with two registered data sets and opens the designer on it. Members
// are constructed in declaration order, so Channels exists before Points is built from it. Form is
// declared last, so it is destroyed before the report and folder it was built on.
struct TDesignerTest : ::testing::Test {
    TChannelsFixture Channels;
    // Points is built on Channels, which is why Channels must stay declared above it.
    TPointsFixture Points{Channels};
    TReport Report;
    TTestFolder Folder;
    TScriptedMessages Messages;
    // Stays null until Open is called; tests that close the designer reset it and reopen through
    // Open.
    std::unique_ptr<TReportDesignerForm> Form;

    void SetUp() override
    {
        // A widget application has to exist before Open creates any widget.
        EnsureWidgetApplication();
        Report.AddDataSet(&Channels);
        Report.AddDataSet(&Points);
        Report.Format = {QStringLiteral(","), QStringLiteral(" ")};
        // Two channel rows; the preview check later looks for the texts "1" and "2", one per
        // channel.
        Channels.Fill(2);
    }
    void TearDown() override
    {
        // A designer left modified would ask on closing; the tests decide themselves.
        if (Form)
            Form->Document().UndoStack().setClean();
        // Destroys the form explicitly while every other fixture member is still alive.
        Form.reset();
    }
    // What the report preparation does: the program's variables replace the file's.
    void PublishProgramVariables()
    {
        // Cleared first so that only the two variables below remain after a template file has been
        // loaded.
        Report.Variables().Clear();
        Report.Variables().AddVariable(QStringLiteral("Параметры поверки"), QStringLiteral("Дата поверки"),
                                       QDateTime(QDate(2024, 12, 13), QTime(9, 0)));
        // The quotes are part of the stored value; the save test checks that the value is still
        // exactly this after the designer writes the file.
        Report.Variables().AddVariable(QStringLiteral("Параметры поверки"), QStringLiteral("Фамилия поверителя"),
                                       QStringLiteral("'Петров'"));
    }
    // Copies the fixture file into the test folder and opens the designer on it.
    QString OpenFile(const QByteArray& bytes, const QString& name = QStringLiteral("template.fr3"))
    {
        // Each test gets its own file inside the test folder, so a save never touches the fixture
        // on disk.
        const QString path = Folder.File(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; a failed write still surfaces when loading.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        // The order matters: load the file, then replace its variables with the program's, then
        // open the designer. Opening before the replacement would show the file's variables.
        EXPECT_TRUE(Report.LoadFromFile(path)) << Report.LastError().toStdString();
        PublishProgramVariables();
        Open(path);
        return path;
    }
    void Open(const QString& path)
    {
        // An empty path opens a new, unnamed template: the title then says "новый шаблон" and
        // saving has to ask ChooseSavePath for a file name.
        Form = std::make_unique<TReportDesignerForm>(Report, path);
        Form->resize(1300, 900);
        Form->show();
        // Lets the show and the layout take effect, so ToScreen maps page points against the final
        // canvas geometry.
        QApplication::processEvents();
    }
    TDesignerCanvas& Canvas() { return Form->Canvas(); }
    // dynamic_cast yields nullptr when no element has that name or it is not a view; the Delete
    // check relies on that to see Memo1 gone.
    TTemplateView* View(const QString& name) { return dynamic_cast<TTemplateView*>(Report.Template().FindByName(name)); }
    TTemplateBand* Band(const QString& name) { return dynamic_cast<TTemplateBand*>(Report.Template().FindByName(name)); }
    // Page coordinates are in pixels at kPxPerMm per millimetre; toPoint rounds to whole screen
    // pixels, which the snapping tolerances have to absorb.
    QPoint Screen(const QPointF& pagePoint) { return Canvas().ToScreen(pagePoint).toPoint(); }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        // The button that caused the event is always Left, while `buttons` is what is held
        // afterwards, so a release passes NoButton.
        QMouseEvent e(type, at, Canvas().mapToGlobal(at), Qt::LeftButton, buttons, mods);
        // sendEvent is synchronous, so the template has already changed when Mouse returns.
        QApplication::sendEvent(&Canvas(), &e);
    }
    void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {})
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        // One intermediate move at the midpoint, for example (120,110) on the way from (100,100)
        // to (140,120), so the canvas sees a real drag before the final position.
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, mods);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
    }
    // Sends drag-enter before the drop, as a real drag does. The return value tells whether the
    // canvas took the drop; a point beside every band must give false.
    bool DropOn(const QPoint& at, const TDesignerDropItem& item)
    {
        QMimeData data;
        // The item travels only as bytes under the designer's own MIME type, the same path a drag
        // from the data tree takes.
        data.setData(TDesignerDropItem::MimeType(), item.Encode());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Canvas(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Canvas(), &drop);
        return drop.isAccepted();
    }
    // Serialises the in-memory template; comparing these bytes shows whether undo restored every
    // attribute exactly.
    QByteArray Written() { return WriteTemplate(Report.Template()); }
};

// Attributes of every element of two templates that differ: "element.attribute".
QStringList Differences(const TReportTemplate& a, const TReportTemplate& b)
{
    // Returns "element.attribute" entries for the attributes that differ between the two
    // templates, plus entries for the data set list and the variables.
    QStringList out;
    const auto ea = a.AllElements();
    const auto eb = b.AllElements();
    // Elements are paired by position, so a count mismatch makes pairing meaningless and returns
    // one entry at once.
    if (ea.size() != eb.size())
        return {QStringLiteral("element count %1 / %2").arg(ea.size()).arg(eb.size())};
    for (size_t i = 0; i < ea.size(); ++i) {
        // When the classes differ, attribute comparison is skipped for that pair.
        if (ea[i]->ClassName() != eb[i]->ClassName()) {
            out << QStringLiteral("class of %1").arg(ea[i]->Name());
            continue;
        }
        QSet<QString> names;
        for (const auto& [n, v] : ea[i]->Attributes())
            names.insert(n);
        for (const auto& [n, v] : eb[i]->Attributes())
            names.insert(n);
        // The union of both name sets, sorted, makes the output order fixed and counts an
        // attribute present on one side only, through the "<absent>" placeholder.
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        for (const QString& n : sorted)
            if (ea[i]->Attr(n, QStringLiteral("<absent>")) != eb[i]->Attr(n, QStringLiteral("<absent>")))
                out << ea[i]->Name() + QLatin1Char('.') + n;
    }
    if (a.DataSetList != b.DataSetList)
        out << QStringLiteral("data set list");
    if (!(a.Variables == b.Variables))
        out << QStringLiteral("variables");
    return out;
}

// Reads the file again from disk, independent of the designer's in-memory template, so the tests
// see what was really written.
std::unique_ptr<TReportTemplate> ReadBack(const QString& path)
{
    TTemplateReadResult r = ReadTemplateFile(path);
    EXPECT_TRUE(r.Template) << r.Error.toStdString();
    return std::move(r.Template);
}

// First-column texts of the direct children, in tree order.
QStringList ChildTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

} // namespace

TEST_F(TDesignerTest, TreeListsTheRegisteredSetsTheirFieldsAndTheVariables)
{
    // A cleared report plus an empty path gives a new template with the two registered sets and
    // the published variables only.
    Report.Clear();
    PublishProgramVariables();
    Open(QString());
    const QTreeWidget& tree = Form->DataTree();
    // Four roots: the two data sets, the variables grouped by category, and the built-in system
    // values.
    ASSERT_EQ(tree.topLevelItemCount(), 4);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Каналы"));
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), Channels.Fields());
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Измерения"));
    EXPECT_EQ(ChildTexts(tree.topLevelItem(1)), Points.Fields());
    const QTreeWidgetItem* variables = tree.topLevelItem(2);
    ASSERT_EQ(variables->childCount(), 1);
    EXPECT_EQ(variables->child(0)->text(0), QStringLiteral("Параметры поверки"));
    EXPECT_EQ(ChildTexts(variables->child(0)), (QStringList{"Дата поверки", "Фамилия поверителя"}));
    EXPECT_EQ(ChildTexts(tree.topLevelItem(3)), (QStringList{"Date", "Time", "Page#", "TotalPages#", "Line#"}));
    // A new template starts with one page and no bands.
    EXPECT_TRUE(Report.Template().Pages().front()->Bands().empty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Редактор шаблона - новый шаблон"));
}

TEST_F(TDesignerTest, DroppedItemsBecomeMemosPrintingThem)
{
    Report.Clear();
    PublishProgramVariables();
    Open(QString());
    // InsertBand returns the created band; the master band starts with no data set.
    TTemplateBand* master = Form->InsertBand(TBandKind::MasterData);
    TTemplateBand* title = Form->InsertBand(TBandKind::ReportTitle);
    ASSERT_TRUE(master && title);
    EXPECT_TRUE(master->DataSetName().isEmpty());
    const QRectF masterRect = Canvas().BandRect(*master);

    // A field dropped 20 mm from the band's left edge: the memo prints it, and the data
    // band that had no set takes the field's set.
    ASSERT_TRUE(DropOn(Screen(masterRect.topLeft() + QPointF(20 * kPxPerMm, 1)),
                       {TDesignerDropItem::Field, QStringLiteral("Каналы"), QStringLiteral("Номер канала")}));
    // The drop point is 20 mm right of the band's left edge and 1 px below its top, so the memo's
    // left comes out as 20 mm relative to the band.
    const auto views = master->Views();
    ASSERT_EQ(views.size(), 1u);
    TTemplateView* memo = views.front();
    EXPECT_EQ(memo->MemoText(), QStringLiteral("[Каналы.\"Номер канала\"]"));
    EXPECT_EQ(memo->DataField(), QStringLiteral("Номер канала"));
    EXPECT_EQ(memo->DataSetName(), QStringLiteral("Каналы"));
    EXPECT_NEAR(memo->Geometry().left(), 20 * kPxPerMm, 0.01);
    EXPECT_EQ(master->DataSetName(), QStringLiteral("Каналы"));
    EXPECT_EQ(Canvas().Selection(), memo);

    // A variable on the title band; a drop beside every band makes nothing.
    ASSERT_TRUE(DropOn(Screen(Canvas().BandRect(*title).center()),
                       {TDesignerDropItem::Variable, QString(), QStringLiteral("Дата поверки")}));
    ASSERT_EQ(title->Views().size(), 1u);
    EXPECT_EQ(title->Views().front()->MemoText(), QStringLiteral("[Дата поверки]"));
    // Wide enough for what it prints on one line: a date and time is not cut after the date.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    EXPECT_GE(title->Views().front()->Geometry().width(),
              QFontMetricsF(arial).horizontalAdvance(QStringLiteral("13.12.2024 09:00:00")));
    // A4 in page pixels; the point 5 px above the bottom edge lies below every band, so the drop
    // is refused and no view is added.
    const QRectF paper(QPointF(0, 0), QSizeF(210 * kPxPerMm, 297 * kPxPerMm));
    EXPECT_FALSE(DropOn(Screen(QPointF(paper.width() / 2, paper.bottom() - 5)),
                        {TDesignerDropItem::Field, QStringLiteral("Каналы"), QStringLiteral("ID")}));
    EXPECT_EQ(master->Views().size() + title->Views().size(), 2u);

    // The preview from the designer prints the dropped field for each channel.
    const TPreparedReport prepared = Form->PreparePreview();
    ASSERT_EQ(prepared.PageCount(), 1);
    const QStringList texts = PageTexts(prepared.Pages[0]);
    EXPECT_TRUE(texts.contains(QStringLiteral("1")) && texts.contains(QStringLiteral("2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("13.12.2024 09:00:00"))) << texts.join(QLatin1Char('|')).toStdString();

    // One undo step per drop: undoing the first drop unbinds the band again.
    Form->Undo();
    Form->Undo();
    EXPECT_TRUE(master->Views().empty());
    EXPECT_TRUE(master->DataSetName().isEmpty());
}

TEST_F(TDesignerTest, MovingAnObjectAndSavingChangesOnlyItsPlace)
{
    // Each case is a template form plus the exact list of attributes that saving after one move
    // may change.
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        QStringList Changed;
    };
    QFile minimal(FixturePath(QStringLiteral("minimal.fr3")));
    ASSERT_TRUE(minimal.open(QIODevice::ReadOnly));
    // The binary-stream case also lists CreateDate as changed, which the element-list case does
    // not.
    const TCase cases[] = {
        {"lists as elements, decimal commas", minimal.readAll(),
         {".ReportOptions.LastChange", "Memo5.Left", "Memo5.Top"}},
        {"lists in the binary stream",
         ReportXml("<TfrxReportTitle Name=\"Title1\" Height=\"22,67718\" Left=\"0\" Top=\"40\" Width=\"718,1107\" "
                   "OnBeforePrint=\"\">"
                   "<TfrxMemoView Name=\"Memo5\" Left=\"0\" Top=\"0\" Width=\"188,9765\" Height=\"22,67718\" "
                   "Font.Height=\"-13\" Frame.Typ=\"15\" Unknown.Thing=\"kept\" Text=\"[Title]\"/>"
                   "<TfrxMemoView Name=\"Memo6\" Left=\"200\" Top=\"0\" Width=\"100\" Height=\"22,67718\" Text=\"x\"/>"
                   "</TfrxReportTitle>",
                   QString(), QStringLiteral("PropData=\"%1\"").arg(QLatin1String(kPropData))),
         {".ReportOptions.CreateDate", ".ReportOptions.LastChange", "Memo5.Left", "Memo5.Top"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // `&c - cases` is the case index, so the cases write to distinct files "0.fr3" and
        // "1.fr3".
        const QString path = OpenFile(c.Bytes, QStringLiteral("%1.fr3").arg(&c - cases));
        // Read before any edit, this is the baseline that the saved file is compared with.
        const auto original = ReadBack(path);
        TTemplateView* memo = View(QStringLiteral("Memo5"));
        ASSERT_TRUE(memo);
        const QRectF before = memo->Geometry();

        // Dragged 10 mm right and 3 mm down; the move snaps to whole millimetres.
        const QPointF grip = Canvas().ViewRect(*memo).center();
        // An offset of 10.2 × 2.8 mm snaps to whole millimetres: 10 mm right and 3 mm down.
        Drag(Screen(grip), Screen(grip + QPointF(10.2 * kPxPerMm, 2.8 * kPxPerMm)));
        EXPECT_NEAR(memo->Geometry().left(), before.left() + 10 * kPxPerMm, 0.001);
        EXPECT_NEAR(memo->Geometry().top(), before.top() + 3 * kPxPerMm, 0.001);
        EXPECT_EQ(memo->Geometry().size(), before.size());
        EXPECT_TRUE(Form->Document().IsModified());
        EXPECT_TRUE(Form->windowTitle().endsWith(QStringLiteral(" *")));

        // Save writes to the path the designer was opened on and clears the modified state.
        ASSERT_TRUE(Form->Save());
        EXPECT_FALSE(Form->Document().IsModified());
        const auto saved = ReadBack(path);
        // Only the listed attributes may differ; everything else, including the unknown
        // "Unknown.Thing", must come back as it was read.
        EXPECT_EQ(Differences(*original, *saved), c.Changed);
        // The program's variables published for this process stay out of the file.
        EXPECT_EQ(saved->Variables, original->Variables);
        EXPECT_EQ(Report.Variables().Find(u"Фамилия поверителя")->Value, QVariant(QStringLiteral("'Петров'")));
        // Clean before the reset so closing does not ask, and the next case opens its own file on
        // a fresh form.
        Form->Document().UndoStack().setClean();
        Form.reset();
    }
}

TEST_F(TDesignerTest, KeyboardMovesAndResizesInOneUndoStepEach)
{
    // Memo1 starts at 10 mm left and 1 mm down and is 20 × 5 mm: after two Right presses and one
    // Down it sits at 12, 2.
    OpenFile(ReportXml(
        "<TfrxMasterData Name=\"M\" Height=\"40\" Top=\"20\" Width=\"718,1107\" DataSetName=\"Каналы\" RowCount=\"0\">"
        "<TfrxMemoView Name=\"Memo1\" Left=\"37,7953\" Top=\"3,77953\" Width=\"75,5906\" Height=\"18,89765\" Text=\"a\"/>"
        "</TfrxMasterData>"));
    TTemplateView* memo = View(QStringLiteral("Memo1"));
    const QByteArray initial = Written();
    // Key presses act on the selection and only reach the canvas when it has focus.
    Canvas().Select(memo);
    Canvas().setFocus();

    struct TCase {
        const char* Name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Keys;
        QRectF Expected;   // in mm
    };
    // Cases run in order on the same memo, so each expectation includes the keys of the cases
    // before it. Shift+Right widens by 1 mm to 21, Shift+Up makes it 1 mm shorter, 4.
    const TCase cases[] = {
        {"arrows move by 1 mm", {{Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Down, {}}}, QRectF(12, 2, 20, 5)},
        {"Ctrl moves by 0.1 mm", {{Qt::Key_Left, Qt::ControlModifier}}, QRectF(11.9, 2, 20, 5)},
        {"Shift resizes", {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}}, QRectF(11.9, 2, 21, 4)},
    };
    for (const TCase& c : cases) {
        for (const auto& [key, mods] : c.Keys)
            QTest::keyClick(&Canvas(), key, mods);
        const QRectF g = memo->Geometry();
        EXPECT_NEAR(g.left() / kPxPerMm, c.Expected.left(), 1e-4) << c.Name;
        EXPECT_NEAR(g.top() / kPxPerMm, c.Expected.top(), 1e-4) << c.Name;
        EXPECT_NEAR(g.width() / kPxPerMm, c.Expected.width(), 1e-4) << c.Name;
        EXPECT_NEAR(g.height() / kPxPerMm, c.Expected.height(), 1e-4) << c.Name;
        // Only the first case, when the memo has only been moved.
        if (&c == cases) {
            // Only the place changed: the size keeps its text, comma and all.
            EXPECT_EQ(memo->Attr(u"Width"), QStringLiteral("75,5906"));
            EXPECT_EQ(memo->Attr(u"Height"), QStringLiteral("18,89765"));
        }
    }
    // A run of arrow moves is one step, a run of resizes another.
    QUndoStack& steps = Form->Document().UndoStack();
    // Two steps: all the moves, including the Ctrl move, in one; both resizes in the other.
    EXPECT_EQ(steps.count(), 2);
    // Undoing the resize step keeps the position from the last move, 11.9 mm.
    Form->Undo();
    EXPECT_NEAR(memo->Geometry().width() / kPxPerMm, 20, 1e-4);
    EXPECT_NEAR(memo->Geometry().left() / kPxPerMm, 11.9, 1e-4);
    Form->Undo();
    // The second undo reverts every move, so the serialised bytes equal those read from the file.
    EXPECT_EQ(Written(), initial);
    Form->Redo();
    Form->Redo();
    EXPECT_NEAR(memo->Geometry().width() / kPxPerMm, 21, 1e-4);

    // Delete removes the selection, and undo brings it back as it was.
    QTest::keyClick(&Canvas(), Qt::Key_Delete);
    EXPECT_EQ(View(QStringLiteral("Memo1")), nullptr);
    // After deletion the page becomes the selection.
    EXPECT_EQ(Canvas().Selection(), Canvas().Page());
    Form->Undo();
    // Undo brings back the same object, not a copy, so the old pointer is valid again.
    EXPECT_EQ(View(QStringLiteral("Memo1")), memo);
}

TEST_F(TDesignerTest, HandlesResizeAndBandsMoveOnTheirCaption)
{
    OpenFile(ReportXml(
        "<TfrxReportTitle Name=\"Title\" Height=\"37,7953\" Top=\"18,89765\" Width=\"718,1107\"/>"
        "<TfrxMasterData Name=\"M\" Height=\"37,7953\" Top=\"94,48825\" Width=\"718,1107\" DataSetName=\"Каналы\" RowCount=\"0\">"
        "<TfrxMemoView Name=\"Memo1\" Left=\"37,7953\" Top=\"0\" Width=\"75,5906\" Height=\"18,89765\" Text=\"a\"/>"
        "</TfrxMasterData>"));
    TTemplateView* memo = View(QStringLiteral("Memo1"));
    TTemplateBand* master = Band(QStringLiteral("M"));
    TTemplateBand* title = Band(QStringLiteral("Title"));

    // The bottom-right handle of the selected memo: 5 mm wider, 2 mm taller.
    Canvas().Select(memo);
    // Dragging the bottom-right corner of the selected memo resizes it: 20 × 5 mm becomes 25 × 7
    // mm.
    const QPointF corner = Canvas().ViewRect(*memo).bottomRight();
    Drag(Screen(corner), Screen(corner + QPointF(5 * kPxPerMm, 2 * kPxPerMm)));
    EXPECT_NEAR(memo->Geometry().width(), 25 * kPxPerMm, 1e-3);
    EXPECT_NEAR(memo->Geometry().height(), 7 * kPxPerMm, 1e-3);
    // A resize from the bottom-right leaves the Left and Top attribute texts as they were read.
    EXPECT_EQ(memo->Attr(u"Left"), QStringLiteral("37,7953"));
    EXPECT_EQ(memo->Attr(u"Top"), QStringLiteral("0"));

    // Dragged onto the title band, the memo moves into it.
    const QPointF grip = Canvas().ViewRect(*memo).topLeft() + QPointF(10, 6);
    // The grab offset of (10,6) px is reproduced on the target, so the memo lands 10 mm from the
    // title band's left edge and at its top.
    const QPointF target = Canvas().BandRect(*title).topLeft() + QPointF(10 * kPxPerMm + 10, 6);
    Drag(Screen(grip), Screen(target));
    ASSERT_EQ(memo->Parent(), title);
    EXPECT_NEAR(memo->Geometry().left(), 10 * kPxPerMm, 1e-3);
    EXPECT_NEAR(memo->Geometry().top(), 0, 1e-3);
    // One undo step covers both the change of parent and the new position.
    Form->Undo();
    EXPECT_EQ(memo->Parent(), master);
    EXPECT_EQ(memo->Attr(u"Left"), QStringLiteral("37,7953"));

    // A band moves by its caption strip above it and grows at its bottom edge.
    const QRectF band = Canvas().BandRect(*master);
    // The caption strip lies above the band: 4 screen pixels up, converted to page pixels by
    // dividing by the zoom.
    const QPointF caption = band.topLeft() + QPointF(30, -4 / Canvas().Zoom());
    Drag(Screen(caption), Screen(caption + QPointF(0, 20 * kPxPerMm)));
    EXPECT_NEAR(master->Top(), 94.48825 + 20 * kPxPerMm, 1e-3);
    const QRectF moved = Canvas().BandRect(*master);
    // The bottom edge of the moved band is a resize grip: the height grows from 10 mm to 15 mm.
    Drag(Screen(QPointF(moved.center().x(), moved.bottom())), Screen(QPointF(moved.center().x(), moved.bottom() + 5 * kPxPerMm)));
    EXPECT_NEAR(master->Height(), 15 * kPxPerMm, 1e-3);

    // A click without moving selects and changes nothing.
    const QByteArray before = Written();
    const int steps = Form->Document().UndoStack().count();
    // Press and release at the same point: the memo becomes selected, yet no bytes change and no
    // undo step is added.
    Drag(Screen(Canvas().ViewRect(*memo).center()), Screen(Canvas().ViewRect(*memo).center()));
    EXPECT_EQ(Canvas().Selection(), memo);
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(Form->Document().UndoStack().count(), steps);
}

TEST_F(TDesignerTest, PropertyPanelEditsTheSelection)
{
    OpenFile(ReportXml(
        "<TfrxMasterData Name=\"M\" Height=\"40\" Top=\"20\" Width=\"718,1107\" DataSetName=\"Каналы\" RowCount=\"0\">"
        "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"a\"/>"
        "<TfrxMemoView Name=\"Memo2\" Left=\"100\" Top=\"0\" Width=\"100\" Height=\"18\" Text=\"b\"/>"
        "</TfrxMasterData>"
        "<TfrxReportTitle Name=\"Title\" Height=\"20\" Top=\"80\" Width=\"718,1107\" Child=\"Under\"/>"
        "<TfrxChild Name=\"Under\" Height=\"20\" Top=\"120\" Width=\"718,1107\"/>"));
    TTemplateView* memo = View(QStringLiteral("Memo1"));
    // Bytes before any edit; undoing every step must return to exactly these.
    const QByteArray initial = Written();
    Canvas().Select(memo);
    TDesignerProperties& panel = Form->Properties();
    // Selecting a view fills the panel with that view's editors.
    ASSERT_EQ(panel.Element(), memo);

    auto* text = qobject_cast<QPlainTextEdit*>(panel.Editor(QStringLiteral("Текст:")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("a"));
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QStringLiteral("бв"));
    // Return in the text editor adds a line break, which the memo stores as "\r\n".
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("[Page#]"));
    EXPECT_EQ(memo->MemoText(), QStringLiteral("aбв\r\n[Page#]"));

    qobject_cast<QComboBox*>(panel.Editor(QStringLiteral("По горизонтали:")))->setCurrentIndex(1);
    qobject_cast<QCheckBox*>(panel.Editor(QStringLiteral("Жирный")))->setChecked(true);
    // 12 pt becomes Font.Height -16, since 12 × 4/3 = 16 pixels, stored as a negative height; the
    // font no longer follows the parent, so ParentFont turns False.
    qobject_cast<QDoubleSpinBox*>(panel.Editor(QStringLiteral("Размер, пт:")))->setValue(12);
    qobject_cast<QCheckBox*>(panel.Editor(QStringLiteral("Рамка:снизу")))->setChecked(true);
    qobject_cast<QComboBox*>(panel.Editor(QStringLiteral("Растягивание:")))->setCurrentIndex(1);
    qobject_cast<QComboBox*>(panel.Editor(QStringLiteral("Формат:")))->setCurrentIndex(1);
    QTest::keyClicks(qobject_cast<QLineEdit*>(panel.Editor(QStringLiteral("Строка формата:"))), QStringLiteral("%2.3f"));
    // The width is set in millimetres; only the width changes, and Left keeps its text "0".
    qobject_cast<QDoubleSpinBox*>(panel.Editor(QStringLiteral("Ширина, мм:")))->setValue(30);

    EXPECT_EQ(memo->Attr(u"HAlign"), QStringLiteral("haCenter"));
    EXPECT_EQ(memo->Attr(u"Font.Style"), QStringLiteral("1"));
    EXPECT_EQ(memo->Attr(u"Font.Height"), QStringLiteral("-16"));
    EXPECT_EQ(memo->Attr(u"ParentFont"), QStringLiteral("False"));
    EXPECT_EQ(memo->Attr(u"Frame.Typ"), QStringLiteral("8"));
    EXPECT_EQ(memo->Attr(u"StretchMode"), QStringLiteral("smActualHeight"));
    EXPECT_EQ(memo->Attr(u"DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
    EXPECT_EQ(memo->Attr(u"DisplayFormat.FormatStr"), QStringLiteral("%2.3f"));
    EXPECT_NEAR(memo->Geometry().width(), 30 * kPxPerMm, 1e-3);
    EXPECT_EQ(memo->Attr(u"Left"), QStringLiteral("0"));

    // A name in use is refused with a message; a free one is taken.
    auto* name = qobject_cast<QLineEdit*>(panel.Editor(QStringLiteral("Имя:")));
    name->setText(QStringLiteral("Memo2"));
    // editingFinished is emitted by hand because setText alone does not emit it.
    Q_EMIT name->editingFinished();
    EXPECT_EQ(memo->Name(), QStringLiteral("Memo1"));
    // The refused name adds a message and no undo step.
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Имя «Memo2» уже занято другим объектом шаблона."));
    name->setText(QStringLiteral("Channel"));
    Q_EMIT name->editingFinished();
    EXPECT_EQ(memo->Name(), QStringLiteral("Channel"));

    // Undo walks every edit back (typing is one step) and the panel shows it; redo
    // brings them again.
    const QByteArray edited = Written();
    QUndoStack& steps = Form->Document().UndoStack();
    // Ten steps: the typing, seven panel edits, the width and the accepted rename.
    EXPECT_EQ(steps.count(), 10);
    while (steps.canUndo())
        Form->Undo();
    EXPECT_EQ(Written(), initial);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("a"));
    // Undoing back to the state when the file was opened makes the document unmodified again.
    EXPECT_FALSE(Form->Document().IsModified());
    while (steps.canRedo())
        Form->Redo();
    EXPECT_EQ(Written(), edited);

    // A child band renamed stays the child of its band, in one step.
    Canvas().Select(Band(QStringLiteral("Under")));
    auto* bandName = qobject_cast<QLineEdit*>(panel.Editor(QStringLiteral("Имя:")));
    bandName->setText(QStringLiteral("Signatures"));
    Q_EMIT bandName->editingFinished();
    EXPECT_EQ(Band(QStringLiteral("Title"))->ChildBandName(), QStringLiteral("Signatures"));
    Form->Undo();
    EXPECT_EQ(Band(QStringLiteral("Title"))->ChildBandName(), QStringLiteral("Under"));
    EXPECT_TRUE(Band(QStringLiteral("Under")));

    // Bands and the page have panels of their own.
    Canvas().Select(Band(QStringLiteral("M")));
    auto* sets = qobject_cast<QComboBox*>(panel.Editor(QStringLiteral("Набор данных:")));
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->currentText(), QStringLiteral("Каналы"));
    sets->setCurrentIndex(sets->findText(QStringLiteral("Измерения")));
    // activated is emitted by hand because setCurrentIndex does not emit it; the panel applies the
    // change on activated.
    Q_EMIT sets->activated(sets->currentIndex());
    EXPECT_EQ(Band(QStringLiteral("M"))->DataSetName(), QStringLiteral("Измерения"));
    // With no selection the panel shows the page.
    Canvas().Select(nullptr);
    ASSERT_EQ(panel.Element(), Canvas().Page());
    auto* orientation = qobject_cast<QComboBox*>(panel.Editor(QStringLiteral("Ориентация:")));
    orientation->setCurrentIndex(1);
    Q_EMIT orientation->activated(1);
    EXPECT_TRUE(Canvas().Page()->Landscape());
    // Landscape swaps the paper sides: 297 wide, 210 high.
    EXPECT_EQ(Canvas().Page()->PaperWidth(), 297);
    EXPECT_EQ(Canvas().Page()->PaperHeight(), 210);
}

TEST_F(TDesignerTest, ANewTemplateIsSavedWithPresetsAndVariableNamesOnly)
{
    Report.Clear();
    PublishProgramVariables();
    Open(QString());
    // A new data band takes the set that is current in the data tree.
    Form->DataTree().setCurrentItem(Form->DataTree().topLevelItem(0));   // "Каналы"
    TTemplateBand* master = Form->InsertBand(TBandKind::MasterData);
    EXPECT_EQ(master->DataSetName(), QStringLiteral("Каналы"));
    // InsertItem places the field as a drop would, on the band it goes to.
    ASSERT_TRUE(Form->InsertItem({TDesignerDropItem::Field, QStringLiteral("Каналы"), QStringLiteral("Номер канала")}));
    Form->InsertObject(TViewKind::Line);
    Form->InsertObject(TViewKind::Shape);
    EXPECT_EQ(master->Views().size(), 3u);

    // Cancelling the file choice saves nothing; then a name is given.
    const QString path = Folder.File(QStringLiteral("Новый протокол.fr3"));
    QString answer;
    // An empty answer stands for a cancelled choice: Save returns false and writes no file.
    Form->ChooseSavePath = [&] { return answer; };
    EXPECT_FALSE(Form->Save());
    EXPECT_FALSE(QFile::exists(path));
    answer = path;
    ASSERT_TRUE(Form->Save());
    EXPECT_EQ(Form->Document().FilePath(), path);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Редактор шаблона - Новый протокол.fr3"));

    const auto saved = ReadBack(path);
    const auto pages = saved->Pages();
    ASSERT_EQ(pages.size(), 1u);
    // A new page is saved with preset paper, margins, font and script language.
    EXPECT_EQ(pages[0]->Attr(u"PaperSize"), QStringLiteral("9"));
    EXPECT_FALSE(pages[0]->Landscape());
    for (const char* margin : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
        EXPECT_EQ(pages[0]->Number(QString::fromLatin1(margin)), 10) << margin;
    EXPECT_EQ(pages[0]->Attr(u"Font.Name"), QStringLiteral("Arial"));
    EXPECT_EQ(pages[0]->Attr(u"Font.Height"), QStringLiteral("-13"));
    EXPECT_EQ(saved->Root().Attr(u"ScriptLanguage"), QStringLiteral("PascalScript"));
    EXPECT_TRUE(saved->HasDataSetEntry(QStringLiteral("Каналы")));
    EXPECT_EQ(saved->Variables.Names(QStringLiteral("Параметры поверки")),
              (QStringList{"Дата поверки", "Фамилия поверителя"}));
    // Only the variable names are saved; the program's values stay out of the file.
    for (const TReportVariable& v : saved->Variables.Items)
        EXPECT_TRUE(v.Value.isNull()) << v.Name.toStdString();
    const auto* memo = dynamic_cast<const TTemplateView*>(saved->FindByName(QStringLiteral("Memo1")));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->MemoText(), QStringLiteral("[Каналы.\"Номер канала\"]"));

    // Saved again: the file names the same things.
    ASSERT_TRUE(Form->Save());
    // A second save may change only the report options; the negative lookahead keeps only entries
    // not starting with ".ReportOptions", and there must be none.
    EXPECT_TRUE(Differences(*saved, *ReadBack(path)).filter(QRegularExpression(QStringLiteral("^(?!\\.ReportOptions)"))).isEmpty());
}

TEST_F(TDesignerTest, ClosingAChangedTemplateAsksFirst)
{
    const QString path = OpenFile(ReportXml(
        "<TfrxMasterData Name=\"M\" Height=\"40\" Top=\"20\" Width=\"718,1107\" DataSetName=\"Каналы\" RowCount=\"0\"/>"));
    const QByteArray onDisk = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct TCase {
        TMessageAnswer Answer;
        bool StaysOpen;
        bool FileChanged;
    };
    // Order matters: Cancel and No leave the file as on disk, so the comparison with onDisk still
    // holds before Yes finally saves.
    for (const TCase c : {TCase{TMessageAnswer::Cancel, true, false}, TCase{TMessageAnswer::No, false, false},
                          TCase{TMessageAnswer::Yes, false, true}}) {
        // After a No or a Yes the form is gone, so the report is reloaded from the file and a new
        // form is opened.
        if (!Form) {
            ASSERT_TRUE(Report.LoadFromFile(path));
            Open(path);
        }
        // Each round adds a band so the template is modified and closing has to ask.
        Form->InsertBand(TBandKind::PageFooter);
        Messages.Clear();
        Messages.Answer(c.Answer);
        Form->close();
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Шаблон «template.fr3» изменен. Сохранить изменения?"));
        EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNoCancel);
        // Cancel keeps the window visible; No and Yes let it close.
        EXPECT_EQ(Form->isVisible(), c.StaysOpen);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() != onDisk, c.FileChanged);
        if (!c.StaysOpen)
            Form.reset();
    }
}

TEST_F(TDesignerTest, AFailedSaveIsToldAndKeepsTheChanges)
{
    OpenFile(ReportXml(
        "<TfrxMasterData Name=\"M\" Height=\"40\" Top=\"20\" Width=\"718,1107\" DataSetName=\"Каналы\" RowCount=\"0\"/>"));
    Form->InsertBand(TBandKind::PageFooter);
    const QString path = Folder.File(QStringLiteral("no/such/folder/t.fr3"));
    Form->ChooseSavePath = [&] { return path; };
    // The folder does not exist, so SaveAs fails; the path, the changes and the modified state
    // stay as they were.
    EXPECT_FALSE(Form->SaveAs());
    EXPECT_TRUE(Form->Document().IsModified());
    EXPECT_EQ(Form->Document().FilePath(), Folder.File(QStringLiteral("template.fr3")));
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
    // The error message names the path that could not be written.
    EXPECT_TRUE(Messages.Log[0].Text.contains(path));

    // Objects need a band: the operator is told so.
    Form->Document().UndoStack().setClean();
    Form.reset();
    Report.Clear();
    Open(QString());
    Messages.Clear();
    // A new template has no band, so inserting a memo gives nullptr and a message.
    EXPECT_EQ(Form->InsertObject(TViewKind::Memo), nullptr);
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Сначала добавьте на страницу бэнд: объекты размещаются на бэндах."));
}
