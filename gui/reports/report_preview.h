#pragma once
// The report preview: the prepared protocol's pages as they will print, with zoom,
// page navigation, search, a list of pages, printing through the system's print
// dialog and export to PDF, CSV and plain text. It opens at zoom 1.

#include "reports/engine/prepared_report.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class TReportPageView;

// Prepared: the laid-out report itself, to be opened again in the preview.
enum class TReportExportFormat { Pdf, Csv, Text, Prepared };

class TReportPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportPreviewForm(TPreparedReport report, const QString& title = QString(), QWidget* parent = nullptr);
    ~TReportPreviewForm() override;

    const TPreparedReport& Report() const { return Prepared; }
    TReportPageView& PageView() { return *View; }

    // Navigation (0-based pages).
    int PageCount() const;
    int CurrentPage() const;
    void GoToPage(int page);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();

    // Zoom: a factor (1 = the page's own size) or a mode that follows the window.
    double Zoom() const;
    void SetZoom(double factor);
    void FitWidth();
    void FitPage();

    // Finds the text (ignoring case) after the last match, going on from the start of
    // the report when the end is reached; marks it and shows its page. False when the
    // report holds no such text.
    bool FindText(const QString& text);
    // The last match: page and object index, or -1.
    int FoundPage() const { return MatchPage; }
    int FoundObject() const { return MatchObject; }

    // Printing: the print dialog (or the replacement below) sets up the printer; the
    // pages of the chosen range are painted on it. False when nothing was printed.
    bool Print();
    bool PrintTo(QPrinter& printer);
    // Replaces the system's print dialog (tests print to a PDF file through it); it
    // answers false when the operator cancelled.
    std::function<bool(QPrinter&, int pageCount)> ConfigurePrinter;

    // Export: the file dialog (or the replacement below) names the file. False when
    // nothing was written; a failure is told to the operator.
    bool Export(TReportExportFormat format);
    bool ExportTo(TReportExportFormat format, const QString& path);
    // Replaces the save-file dialog; an empty answer cancels.
    std::function<QString(TReportExportFormat)> ChooseExportFile;

    // Opening a saved report: the file dialog (or the replacement below) names the
    // file, whose pages then replace those shown. False when nothing was opened; a
    // file that cannot be read is told to the operator and the pages shown stay.
    bool Open();
    bool OpenFrom(const QString& path);
    std::function<QString()> ChooseOpenFile;

    QString StatusText() const;

    // The document: its title (written into a PDF) and the name proposed when it is
    // exported (without extension). Without them the window title serves.
    void SetDocument(const QString& title, const QString& fileBaseName);
    // The protocol as issued: its PDF export writes exactly these bytes.
    void SetIssuedPdf(const QByteArray& pdf) { IssuedPdf = pdf; }
    QString DocumentTitle() const;
    QString ProposedFileName(TReportExportFormat format) const;
    // The name the print dialog proposes for "print to file": the file name without its
    // extension, characters a file name cannot hold replaced.
    QString PrintDocumentName() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildActions(QToolBar* tools, QToolBar* navigation);
    void PageChanged(int page);
    void ZoomChanged(double factor);
    void ZoomChosen(int index);
    void FindFromEdit();
    bool RunPrintDialog(QPrinter& printer, int pageCount);
    QString RunExportDialog(TReportExportFormat format);
    QString RunOpenDialog();
    void ShowReport();
    void ShowStatus(const QString& text);

    TPreparedReport Prepared;
    TReportPageView* View = nullptr;
    QListWidget* Outline = nullptr;
    QListWidget* RemarkList = nullptr;
    QSpinBox* PageBox = nullptr;
    QLabel* PageCountLabel = nullptr;
    QComboBox* ZoomBox = nullptr;
    QLineEdit* FindEdit = nullptr;
    QStatusBar* Status = nullptr;
    QString SearchText;
    QString Title, FileBaseName;
    QByteArray IssuedPdf;
    int MatchPage = -1, MatchObject = -1;
};
