#pragma once
// What the report preview and the template designer tell the operator: captions,
// commands and messages, each written once here.

#include <QString>
#include <QStringList>

namespace ReportWindowText {

// --- the preview -------------------------------------------------------------------
QString PreviewTitle();
QString PageOf(int page, int count);          // "Страница 3 из 7"
QString PageItem(int page);                   // "Страница 3"
QString NoPages();
QString FitWidth();
QString FitPage();
QString Print();
QString ExportPdf();
QString ExportCsv();
QString ExportText();
// The short captions beside the CSV and text export icons.
QString ExportCsvCaption();
QString ExportTextCaption();
QString OpenPrepared();
QString SavePrepared();
QString PreparedFilter();
QString PreparedOpened(const QString& path);
QString FirstPage();
QString PriorPage();
QString NextPage();
QString LastPage();
QString ZoomIn();
QString ZoomOut();
QString Find();
QString FindNext();
QString FindPlaceholder();
QString Outline();
QString Close();
QString TextNotFound(const QString& text);
QString FoundOnPage(int page);
QString SearchWrapped();
QString PdfFilter();
QString CsvFilter();
QString TextFilter();
QString ExportDone(const QString& path);
QString PrintFailed();
QString PrintDone(int pages);
QString Remarks();                            // caption of the list of the run's warnings
QString NotPrepared(const QString& deviceName);

// --- the designer --------------------------------------------------------------------
QString DesignerTitle(const QString& fileName, bool modified);
QString NewTemplateName();
QString FileMenu();
QString EditMenu();
QString InsertMenu();
QString Save();
QString SaveAs();
QString PreviewCommand();
QString Undo();
QString Redo();
QString Delete();
QString InsertMemo();
QString InsertLine();
QString InsertRectangle();
QString InsertBandMenu();
QString DataTree();
QString VariablesNode();
QString SystemVariablesNode();
QString Properties();
QString AskSaveChanges(const QString& fileName);
QString NeedBand();
QString DropOutsideBand();
QString NameTaken(const QString& name);
QString NameEmpty();
QString Saved(const QString& path);

// Undo steps.
QString MoveStep();
QString ResizeStep();
QString PropertyStep(const QString& property);
QString InsertStep(const QString& name);
QString DeleteStep(const QString& name);

// The bands that can be inserted, with their captions.
QString BandCaption(int bandKind);

// Property panel labels.
QString NameLabel();
QString TextLabel();
QString FontLabel();
QString FontSizeLabel();
QString Bold();
QString Italic();
QString Underline();
QString TextColor();
QString HAlignLabel();
QStringList HAlignChoices();
QString VAlignLabel();
QStringList VAlignChoices();
QString WordWrap();
QString FrameLabel();
QStringList FrameSides();                     // left, right, top, bottom
QString FrameWidthLabel();
QString FrameStyleLabel();
QStringList FrameStyleChoices();
QString FrameColor();
QString FillLabel();
QString NoFill();
QString StretchLabel();
QStringList StretchChoices();
QString FormatKindLabel();
QStringList FormatKindChoices();
QString FormatStringLabel();
QString LeftLabel();
QString TopLabel();
QString WidthLabel();
QString HeightLabel();
QString DataSetLabel();
QString NoDataSet();
QString Stretched();
QString StartNewPage();
QString PaperLabel();
QString OrientationLabel();
QStringList OrientationChoices();
QString LeftMarginLabel();
QString TopMarginLabel();
QString RightMarginLabel();
QString BottomMarginLabel();
QString ChooseColor();

} // namespace ReportWindowText
