/*
 * Shows a prepared report in a dialog with tool rows, a page view, a list of page thumbnails, a
 * list of the report's warnings and a status bar. The dialog owns the report in Prepared; the view
 * and the thumbnail delegate hold references to that member, so opening another file assigns into
 * it and then refreshes the lists and the view. The view's page and zoom signals drive PageChanged
 * and ZoomChanged, which update the page box, the page list and the zoom box under signal blockers
 * so they do not call back into navigation. Search walks text objects in page order and marks the
 * match in the view. Printing, export and opening use the function members ConfigurePrinter,
 * ChooseExportFile and ChooseOpenFile when set, and the built-in dialogs otherwise.
 */
#include "gui/reports/report_preview.h"

#include "gui/reports/report_page_view.h"
#include "gui/reports/report_window_texts.h"
#include "gui/widgets/file_dialogs.h"
#include "model/messages.h"
#include "reports/engine/prepared_file.h"
#include "reports/engine/render.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Fixed zoom steps of the zoom box, after "page width" and "whole page".
constexpr int kZoomSteps[] = {25, 50, 75, 100, 150, 200, 300, 400};
// Rows 0 and 1 of the zoom box are the fit modes; the fixed steps start at row 2.
constexpr int kFitWidthItem = 0;
constexpr int kFitPageItem = 1;

// The list of pages: a small picture of each page with its number. Pictures are
// painted when their row comes into sight, so long reports cost nothing up front.
class TPageThumbnailDelegate final : public QStyledItemDelegate
{
public:
    // Holds the dialog's report by reference, so rows follow it when another report is opened.
    TPageThumbnailDelegate(const TPreparedReport& report, QObject* parent)
        : QStyledItemDelegate(parent), Report(report)
    {
    }
    static constexpr int kWidth = 110;

    // The picture is scaled to 110 px wide; max(1.0, …) keeps a zero-width page from dividing by
    // zero. Example: an 800 × 1100 px page gives scale 0.1375 and a 151 px picture, in a row 126
    // px wide plus room for the caption.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TPreparedPage& page = Report.Pages[size_t(index.row())];
        const double scale = kWidth / std::max(1.0, page.SizePx().width());
        return QSize(kWidth + 16, int(page.SizePx().height() * scale) + option.fontMetrics.height() + 14);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TPreparedPage& page = Report.Pages[size_t(index.row())];
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const double scale = kWidth / std::max(1.0, page.SizePx().width());
        // The sheet sits 8 px from the left, half of the 16 px the size hint adds, and 4 px below
        // the row's top.
        const QRectF sheet(option.rect.left() + 8, option.rect.top() + 4, kWidth, page.SizePx().height() * scale);
        painter->fillRect(sheet, Qt::white);
        painter->setPen(QColor(128, 128, 128));
        painter->drawRect(sheet);
        painter->save();
        painter->setClipRect(sheet);
        painter->translate(sheet.topLeft());
        painter->scale(scale, scale);
        PaintPage(*painter, page);
        painter->restore();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The row's text, the page label, is centred under the sheet in the text colour fitting
        // the selection state.
        painter->drawText(QRectF(option.rect.left(), sheet.bottom() + 2, option.rect.width(),
                                 option.fontMetrics.height() + 4),
                          Qt::AlignHCenter | Qt::AlignTop, index.data().toString());
        painter->restore();
    }

private:
    const TPreparedReport& Report;
};

// Serves both the dialog's default suffix and the proposed file name.
QString DefaultExtension(TReportExportFormat format)
{
    switch (format) {
    case TReportExportFormat::Pdf: return QStringLiteral("pdf");
    case TReportExportFormat::Csv: return QStringLiteral("csv");
    case TReportExportFormat::Text: return QStringLiteral("txt");
    case TReportExportFormat::Prepared: return QString::fromLatin1(kPreparedReportSuffix);
    }
    return QString();
}

QString ExportCaption(TReportExportFormat format)
{
    switch (format) {
    case TReportExportFormat::Pdf: return ReportWindowText::ExportPdf();
    case TReportExportFormat::Csv: return ReportWindowText::ExportCsv();
    case TReportExportFormat::Text: return ReportWindowText::ExportText();
    case TReportExportFormat::Prepared: return ReportWindowText::SavePrepared();
    }
    return QString();
}

// A command's text as a caption or a hint: without the mnemonic and the dots.
QString Caption(const QString& command)
{
    // Example: "&Print..." becomes "Print".
    return QString(command).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
}

QString ExportFilter(TReportExportFormat format)
{
    switch (format) {
    case TReportExportFormat::Pdf: return ReportWindowText::PdfFilter();
    case TReportExportFormat::Csv: return ReportWindowText::CsvFilter();
    case TReportExportFormat::Text: return ReportWindowText::TextFilter();
    case TReportExportFormat::Prepared: return ReportWindowText::PreparedFilter();
    }
    return QString();
}

} // namespace

TReportPreviewForm::TReportPreviewForm(TPreparedReport report, const QString& title, QWidget* parent)
    : QDialog(parent), Prepared(std::move(report))
{
    setWindowTitle(title.isEmpty() ? ReportWindowText::PreviewTitle()
                                   : ReportWindowText::PreviewTitle() + QStringLiteral(" - ") + title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 760);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Two rows, so that nothing folds into the tool bar's "»" menu on a narrow screen: the
    // file commands and "Закрыть" above, zoom, pages and search below.
    auto* tools = new QToolBar(this);
    layout->addWidget(tools);
    auto* navigation = new QToolBar(this);
    layout->addWidget(navigation);

    auto* split = new QSplitter(Qt::Horizontal, this);
    Outline = new QListWidget(split);
    Outline->setObjectName(QStringLiteral("Outline"));
    Outline->setItemDelegate(new TPageThumbnailDelegate(Prepared, Outline));
    // Rows vary in height because pages can differ in size.
    Outline->setUniformItemSizes(false);
    Outline->setMinimumWidth(TPageThumbnailDelegate::kWidth + 40);
    View = new TReportPageView(Prepared, split);
    split->addWidget(Outline);
    split->addWidget(View);
    split->setStretchFactor(1, 1);
    split->setSizes({TPageThumbnailDelegate::kWidth + 40, 800});

    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(split);
    // Shows the report's warnings; ShowReport hides it when there are none.
    RemarkList = new QListWidget(vertical);
    RemarkList->setObjectName(QStringLiteral("Remarks"));
    RemarkList->setToolTip(ReportWindowText::Remarks());
    vertical->addWidget(RemarkList);
    vertical->setStretchFactor(0, 1);
    vertical->setSizes({640, 80});
    layout->addWidget(vertical, 1);

    Status = new QStatusBar(this);
    Status->setSizeGripEnabled(false);
    layout->addWidget(Status);

    // Must come before ShowReport and the first ZoomChanged, which use PageBox and ZoomBox.
    BuildActions(tools, navigation);

    connect(View, &TReportPageView::CurrentPageChanged, this, &TReportPreviewForm::PageChanged);
    connect(View, &TReportPageView::ZoomChanged, this, &TReportPreviewForm::ZoomChanged);
    // Ignores the -1 row of an empty list and the row that is already current.
    connect(Outline, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != CurrentPage())
            GoToPage(row);
    });
    ShowReport();
    // The view emits nothing during construction, so the zoom box gets its first text here.
    ZoomChanged(View->Zoom());
    View->setFocus();
}

// Fills the page list, the page box and the remarks from the report shown.
void TReportPreviewForm::ShowReport()
{
    {
        // Without the blocker each added item could change the current row and trigger GoToPage.
        const QSignalBlocker block(Outline);
        Outline->clear();
        for (int i = 0; i < PageCount(); ++i)
            Outline->addItem(ReportWindowText::PageItem(i + 1));
    }
    RemarkList->clear();
    RemarkList->addItems(Prepared.Warnings);
    RemarkList->setVisible(!Prepared.Warnings.isEmpty());
    // Example: no pages give the range 0..1 with the box disabled; five pages give 1..5.
    PageBox->setRange(PageCount() > 0 ? 1 : 0, std::max(1, PageCount()));
    PageBox->setEnabled(PageCount() > 0);
    PageChanged(CurrentPage());
}

TReportPreviewForm::~TReportPreviewForm() = default;

void TReportPreviewForm::BuildActions(QToolBar* tools, QToolBar* navigation)
{
    namespace T = ReportWindowText;
    // tools is switched to the navigation row below, and the add lambda captures it by reference,
    // so later add calls go to that row; fileRow keeps the first row for the styling at the end.
    QToolBar* const fileRow = tools;
    const auto add = [this, &tools](const QString& text, QStyle::StandardPixmap icon, const QKeySequence& key,
                                    auto slot) {
        QAction* a = tools->addAction(style()->standardIcon(icon), text);
        a->setToolTip(Caption(text));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(T::OpenPrepared(), QStyle::SP_DialogOpenButton, QKeySequence::Open, [this] { Open(); });
    add(T::SavePrepared(), QStyle::SP_DriveFDIcon, QKeySequence::Save, [this] { Export(TReportExportFormat::Prepared); });
    tools->addSeparator();
    QAction* print = add(T::Print(), QStyle::SP_FileDialogDetailedView, QKeySequence::Print, [this] { Print(); });
    QAction* pdf =
        add(T::ExportPdf(), QStyle::SP_DialogSaveButton, QKeySequence(), [this] { Export(TReportExportFormat::Pdf); });
    QAction* csv =
        add(T::ExportCsv(), QStyle::SP_FileDialogListView, QKeySequence(), [this] { Export(TReportExportFormat::Csv); });
    QAction* text =
        add(T::ExportText(), QStyle::SP_FileIcon, QKeySequence(), [this] { Export(TReportExportFormat::Text); });
    // Beside their icons the two exports carry short captions; the tooltip keeps the whole name.
    csv->setIconText(T::ExportCsvCaption());
    text->setIconText(T::ExportTextCaption());
    tools->addSeparator();
    QAction* close = add(T::Close(), QStyle::SP_DialogCloseButton, QKeySequence(), [this] { reject(); });
    tools = navigation;

    ZoomBox = new QComboBox(tools);
    ZoomBox->setEditable(true);
    ZoomBox->setInsertPolicy(QComboBox::NoInsert);
    ZoomBox->addItem(T::FitWidth());
    ZoomBox->addItem(T::FitPage());
    for (int step : kZoomSteps)
        ZoomBox->addItem(QStringLiteral("%1%").arg(step));
    ZoomBox->setMinimumContentsLength(14);
    tools->addWidget(ZoomBox);
    // activated comes only from a user's choice, so setting the edit text in ZoomChanged does not
    // re-enter here.
    connect(ZoomBox, &QComboBox::activated, this, &TReportPreviewForm::ZoomChosen);
    connect(ZoomBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        QString text = ZoomBox->currentText();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        // Accepts "150 %" as 1.5 and "12,5" as 0.125; any unreadable or non-positive entry
        // restores the shown zoom.
        const double percent = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && percent > 0)
            SetZoom(percent / 100.0);
        else
            ZoomChanged(Zoom());   // show what is in force
    });
    // Each step divides or multiplies by 1.25; the view keeps the result within 10 % .. 800 %.
    add(T::ZoomOut(), QStyle::SP_ArrowDown, QKeySequence::ZoomOut, [this] { SetZoom(Zoom() / 1.25); });
    add(T::ZoomIn(), QStyle::SP_ArrowUp, QKeySequence::ZoomIn, [this] { SetZoom(Zoom() * 1.25); });
    tools->addSeparator();

    add(T::FirstPage(), QStyle::SP_MediaSkipBackward, QKeySequence(), [this] { FirstPage(); });
    add(T::PriorPage(), QStyle::SP_MediaSeekBackward, QKeySequence(), [this] { PriorPage(); });
    PageBox = new QSpinBox(tools);
    PageBox->setObjectName(QStringLiteral("Page"));
    PageBox->setAccelerated(true);
    tools->addWidget(PageBox);
    // editingFinished scrolls to the page even when it is already current; valueChanged covers the
    // arrows and skips the current page.
    connect(PageBox, &QSpinBox::editingFinished, this, [this] { GoToPage(PageBox->value() - 1); });
    connect(PageBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != CurrentPage())
            GoToPage(v - 1);
    });
    PageCountLabel = new QLabel(tools);
    PageCountLabel->setContentsMargins(4, 0, 8, 0);
    tools->addWidget(PageCountLabel);
    add(T::NextPage(), QStyle::SP_MediaSeekForward, QKeySequence(), [this] { NextPage(); });
    add(T::LastPage(), QStyle::SP_MediaSkipForward, QKeySequence(), [this] { LastPage(); });
    tools->addSeparator();

    FindEdit = new QLineEdit(tools);
    FindEdit->setObjectName(QStringLiteral("Find"));
    FindEdit->setPlaceholderText(T::FindPlaceholder());
    FindEdit->setClearButtonEnabled(true);
    // Wide enough for its placeholder and the clear button, however large the font.
    const int findRoom = FindEdit->fontMetrics().horizontalAdvance(T::FindPlaceholder())
                         + FindEdit->fontMetrics().height() * 3;
    FindEdit->setMinimumWidth(findRoom);
    FindEdit->setMaximumWidth(std::max(220, findRoom));
    tools->addWidget(FindEdit);
    connect(FindEdit, &QLineEdit::returnPressed, this, &TReportPreviewForm::FindFromEdit);
    add(T::FindNext(), QStyle::SP_FileDialogContentsView, QKeySequence::FindNext, [this] { FindFromEdit(); });
    // Not on a tool bar; added to the dialog so its shortcut works anywhere in the window.
    QAction* find = new QAction(T::Find(), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        FindEdit->setFocus();
        FindEdit->selectAll();
    });
    addAction(find);
    tools->addSeparator();

    // triggered passes the checked state, which shows or hides the page list.
    QAction* outline = add(T::Outline(), QStyle::SP_FileDialogListView, QKeySequence(), [this](bool on) {
        Outline->setVisible(on);
    });
    outline->setCheckable(true);
    outline->setChecked(true);
    // The commands the operator came for carry their names beside the icons.
    for (QAction* a : {print, pdf, csv, text, close})
        if (auto* button = qobject_cast<QToolButton*>(fileRow->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

int TReportPreviewForm::PageCount() const
{
    return Prepared.PageCount();
}

int TReportPreviewForm::CurrentPage() const
{
    return View->CurrentPage();
}

void TReportPreviewForm::GoToPage(int page)
{
    View->GoToPage(page);
}

void TReportPreviewForm::FirstPage() { GoToPage(0); }
void TReportPreviewForm::PriorPage() { GoToPage(CurrentPage() - 1); }
void TReportPreviewForm::NextPage() { GoToPage(CurrentPage() + 1); }
void TReportPreviewForm::LastPage() { GoToPage(PageCount() - 1); }

double TReportPreviewForm::Zoom() const
{
    return View->Zoom();
}

void TReportPreviewForm::SetZoom(double factor)
{
    View->SetZoom(factor);
    ZoomChanged(View->Zoom());
}

void TReportPreviewForm::FitWidth()
{
    View->SetZoomMode(TZoomMode::FitWidth);
    ZoomChanged(View->Zoom());
}

void TReportPreviewForm::FitPage()
{
    View->SetZoomMode(TZoomMode::FitPage);
    ZoomChanged(View->Zoom());
}

void TReportPreviewForm::ZoomChosen(int index)
{
    // Example: index 5 selects kZoomSteps[3] = 100, i.e. factor 1.0.
    if (index == kFitWidthItem)
        FitWidth();
    else if (index == kFitPageItem)
        FitPage();
    else if (index > kFitPageItem && index - 2 < int(std::size(kZoomSteps)))
        SetZoom(kZoomSteps[index - 2] / 100.0);
}

void TReportPreviewForm::ZoomChanged(double factor)
{
    // In a fit mode the factor is not shown, only the mode's name; in Fixed mode 0.333 shows as
    // "33%".
    switch (View->ZoomMode()) {
    case TZoomMode::FitWidth: ZoomBox->setEditText(ReportWindowText::FitWidth()); break;
    case TZoomMode::FitPage: ZoomBox->setEditText(ReportWindowText::FitPage()); break;
    case TZoomMode::Fixed: ZoomBox->setEditText(QStringLiteral("%1%").arg(std::lround(factor * 100))); break;
    }
}

void TReportPreviewForm::PageChanged(int page)
{
    // Blocked so setting the box and the row does not call GoToPage again.
    const QSignalBlocker blockBox(PageBox);
    const QSignalBlocker blockList(Outline);
    PageBox->setValue(page + 1);
    PageCountLabel->setText(QStringLiteral("/ %1").arg(PageCount()));
    Outline->setCurrentRow(page);
    if (QListWidgetItem* item = Outline->item(page))
        Outline->scrollToItem(item);
    // For an empty report page is -1, and the box shows 0 from its 0..1 range.
    Status->showMessage(PageCount() > 0 ? ReportWindowText::PageOf(page + 1, PageCount()) : ReportWindowText::NoPages());
}

void TReportPreviewForm::ShowStatus(const QString& text)
{
    Status->showMessage(text);
}

QString TReportPreviewForm::StatusText() const
{
    return Status->currentMessage();
}

void TReportPreviewForm::FindFromEdit()
{
    const QString text = FindEdit->text();
    // Whitespace-only text is ignored without a message.
    if (text.trimmed().isEmpty())
        return;
    if (!FindText(text))
        ShowInformation(ReportWindowText::TextNotFound(text));
}

bool TReportPreviewForm::FindText(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A new search text restarts from before the first match.
    if (text != SearchText) {
        SearchText = text;
        MatchPage = -1;
        MatchObject = -1;
    }
    // Objects in the order they were placed on their page, pages in order; the search
    // goes on after the last match and wraps round to the start.
    std::vector<std::pair<int, int>> matches;
    for (int p = 0; p < PageCount(); ++p) {
        const auto& objects = Prepared.Pages[size_t(p)].Objects;
        for (int i = 0; i < int(objects.size()); ++i)
            if (objects[size_t(i)].Kind == TPreparedKind::Text &&
                objects[size_t(i)].Text.contains(text, Qt::CaseInsensitive))
                matches.emplace_back(p, i);
    }
    if (!matches.empty()) {
        const std::pair<int, int> last(MatchPage, MatchObject);
        auto it = std::upper_bound(matches.begin(), matches.end(), last);
        // A fresh search starts at (-1,-1) and lands on the first match, which is not reported as
        // wrapping.
        const bool wrapped = it == matches.end() && MatchPage >= 0;
        if (it == matches.end())
            it = matches.begin();
        MatchPage = it->first;
        MatchObject = it->second;
        View->SetMark(MatchPage, MatchObject);
        // The page is scrolled to its top first, then EnsureVisible moves the object into sight if
        // needed.
        View->GoToPage(MatchPage);
        View->EnsureVisible(MatchPage, MatchObject);
        const QString found = ReportWindowText::FoundOnPage(MatchPage + 1);
        ShowStatus(wrapped ? ReportWindowText::SearchWrapped() + QStringLiteral(". ") + found : found);
        return true;
    }
    // With no match the mark is removed and the next search starts from the beginning.
    View->SetMark(-1, -1);
    MatchPage = -1;
    MatchObject = -1;
    return false;
}

bool TReportPreviewForm::RunPrintDialog(QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, this);
    // The dialog works with 1-based page numbers and offers the whole report as the range.
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

bool TReportPreviewForm::Print()
{
    if (PageCount() == 0) {
        ShowInformation(ReportWindowText::NoPages());
        return false;
    }
    // The default printer of the system, as the operator last set it up there.
    QPrinter printer(QPrinter::HighResolution);
    // The print dialog proposes the document's name as the file of "print to file": the
    // name given for files, never the title with its "№ 1/2026".
    printer.setDocName(PrintDocumentName());
    // ConfigurePrinter, when set, replaces the dialog and decides whether printing goes ahead.
    const bool accepted = ConfigurePrinter ? ConfigurePrinter(printer, PageCount()) : RunPrintDialog(printer, PageCount());
    if (!accepted)
        return false;
    return PrintTo(printer);
}

bool TReportPreviewForm::PrintTo(QPrinter& printer)
{
    // Printer pages are 1-based and 0 means unset. Example: 2..9 on a five-page report prints
    // indices 1..4; a start of 7 gives 6 > 4 and ends in the failure message.
    int from = 0, to = PageCount() - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        if (printer.fromPage() > 0)
            from = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            to = std::min(to, printer.toPage() - 1);
        break;
    case QPrinter::CurrentPage:
        // An empty view's -1 becomes page 0.
        from = to = std::max(0, CurrentPage());
        break;
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    // Report pages are laid out from the paper's corner; the printer's own margins are
    // already inside the template's.
    printer.setFullPage(true);
    if (PageCount() == 0 || from > to || !PaintReport(Prepared, printer, from, to)) {
        ShowError(ReportWindowText::PrintFailed());
        return false;
    }
    // Reports the number of pages sent, e.g. 4 for indices 1..4.
    ShowStatus(ReportWindowText::PrintDone(to - from + 1));
    return true;
}

QString TReportPreviewForm::RunExportDialog(TReportExportFormat format)
{
    // Starts in the reports folder with the proposed name filled in.
    QFileDialog dialog(this, Caption(ExportCaption(format)),
                       QDir(StartFolder(TFileKind::Report)).filePath(ProposedFileName(format)), ExportFilter(format));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultExtension(format));
    PrepareFileDialog(dialog);
    return RunFileDialog(dialog, TFileKind::Report);
}

bool TReportPreviewForm::Export(TReportExportFormat format)
{
    // ChooseExportFile, when set, supplies the path instead of the dialog; empty means cancelled.
    const QString path = ChooseExportFile ? ChooseExportFile(format) : RunExportDialog(format);
    if (path.isEmpty())
        return false;
    return ExportTo(format, path);
}

bool TReportPreviewForm::ExportTo(TReportExportFormat format, const QString& path)
{
    QString error;
    bool written = false;
    switch (format) {
    case TReportExportFormat::Pdf:
        // An issued protocol is exported as it was issued.
        if (!IssuedPdf.isEmpty()) {
            QSaveFile file(path);
            written = file.open(QIODevice::WriteOnly) && file.write(IssuedPdf) == IssuedPdf.size() && file.commit();
            if (!written)
                error = file.errorString();
        } else {
            // Otherwise the PDF is rendered from the pages with the document title.
            written = ExportPdf(Prepared, path, &error, DocumentTitle());
        }
        break;
    case TReportExportFormat::Csv: written = ExportCsv(Prepared, path, &error); break;
    case TReportExportFormat::Text: written = ExportText(Prepared, path, &error); break;
    case TReportExportFormat::Prepared: written = SavePreparedReport(Prepared, path, &error); break;
    }
    if (!written) {
        ShowError(error);
        return false;
    }
    ShowStatus(ReportWindowText::ExportDone(path));
    return true;
}

void TReportPreviewForm::SetDocument(const QString& title, const QString& fileBaseName)
{
    Title = title;
    FileBaseName = fileBaseName;
}

QString TReportPreviewForm::DocumentTitle() const
{
    // Falls back to the window title when no document title was given.
    return Title.isEmpty() ? windowTitle() : Title;
}

QString TReportPreviewForm::ProposedFileName(TReportExportFormat format) const
{
    // Example: base name X and the Csv format give "X.csv".
    return PrintDocumentName() + QLatin1Char('.') + DefaultExtension(format);
}

QString TReportPreviewForm::PrintDocumentName() const
{
    // The base name given for files, or the preview title when none was given.
    return FileNameFit(FileBaseName.isEmpty() ? ReportWindowText::PreviewTitle() : FileBaseName);
}

QString TReportPreviewForm::RunOpenDialog()
{
    QFileDialog dialog(this, Caption(ReportWindowText::OpenPrepared()),
                       StartFolder(TFileKind::Report), ReportWindowText::PreparedFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dialog);
    return RunFileDialog(dialog, TFileKind::Report);
}

bool TReportPreviewForm::Open()
{
    const QString path = ChooseOpenFile ? ChooseOpenFile() : RunOpenDialog();
    if (path.isEmpty())
        return false;
    return OpenFrom(path);
}

bool TReportPreviewForm::OpenFrom(const QString& path)
{
    TPreparedReport opened;
    QString error;
    // On failure the report shown stays as it was.
    if (!LoadPreparedReport(path, &opened, &error)) {
        ShowError(error);
        return false;
    }
    // Assigning into the same member keeps the references of the view and the delegate valid. The
    // search is reset, the lists are rebuilt, and ReportReplaced then moves to page 0, which
    // updates the page box again.
    Prepared = std::move(opened);
    SearchText.clear();
    MatchPage = MatchObject = -1;
    ShowReport();
    View->ReportReplaced();
    ShowStatus(ReportWindowText::PreparedOpened(path));
    return true;
}

void TReportPreviewForm::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the search box and the page box, not to closing the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
