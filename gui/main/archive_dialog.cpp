/*
 * Shows the calibrator's archive list and read progress; the TArchiveBrowser held as Logic does
 * the actual work. Buttons, archive-type clicks and timer ticks are forwarded to Logic. Logic
 * calls back through Changed, which runs SyncView to copy its state (enabled controls, rows,
 * selection, progress, label, timer, acceptance) into the widgets. Notices go through Tell, and
 * yes/no questions through TakeIncomplete. The Shown and Closed flags ensure Logic.Show runs on
 * the first show and Logic.Close runs exactly once, from done or else from the destructor.
 */
#include "gui/main/archive_dialog.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"

#include <algorithm>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

TArchiveDialogForm::TArchiveDialogForm(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Logic(process, link, log)
{
    setObjectName(QStringLiteral("TArchiveDialogForm"));
    setWindowTitle(QStringLiteral("Чтение архива прибора"));
    setMinimumSize(474, 338);

    RadioGroup1 = new QGroupBox(QStringLiteral("Тип архива"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setToolTip(QStringLiteral("Выбор типа архива"));
    auto* typeLayout = new QGridLayout(RadioGroup1);
    ArchiveTypeButtons = new QButtonGroup(this);
    const QStringList types = Logic.ArchiveTypes();
    for (int i = 0; i < types.size(); ++i) {
        auto* button = new QRadioButton(types[i], RadioGroup1);
        button->setObjectName(QStringLiteral("ArchiveType%1").arg(i));
        // Two columns: types 0, 1, 2, 3 land at (0,0), (0,1), (1,0), (1,1).
        typeLayout->addWidget(button, i / 2, i % 2);    // two columns
        ArchiveTypeButtons->addButton(button, i);
    }
    // setChecked emits no idClicked, so Logic's archive type is not changed by this.
    if (QAbstractButton* first = ArchiveTypeButtons->button(0))
        first->setChecked(true);

    ListView1 = new QTableWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->setSortingEnabled(false);
    ListView1->verticalHeader()->hide();
    ListView1->horizontalHeader()->setSectionsClickable(false);

    Button3 = new QPushButton(QStringLiteral("Обновить"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Обновить список архивов прибора"));
    Button3->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Читать"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Читать данные выбранного архива"));
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts up to the browser's retry budget rather than to a number of records.
    ProgressBar1->setRange(0, TArchiveBrowser::kRetryBudget);
    ProgressBar1->setValue(0);
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    // A long state ("Запись 2 архива прибора не совпадает ...") wraps instead of being cut.
    ProgressLabel->setWordWrap(true);

    ReadArchiveTimer = new QTimer(this);
    ReadArchiveTimer->setObjectName(QStringLiteral("ReadArchiveTimer"));
    // The timer is only started or stopped in SyncView, following Logic.TimerActive.
    ReadArchiveTimer->setInterval(TArchiveBrowser::kTickMs);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto* main = new QVBoxLayout;
    main->addWidget(RadioGroup1);
    main->addWidget(ListView1, 1);
    main->addWidget(ProgressBar1);
    main->addWidget(ProgressLabel);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(main, 1);
    outer->addLayout(buttons);

    connect(ArchiveTypeButtons, &QButtonGroup::idClicked, this, [this](int id) { Logic.SetArchiveType(id); });
    connect(Button3, &QPushButton::clicked, this, [this] { Logic.Refresh(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Logic.Read(SelectedRow()); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReadArchiveTimer, &QTimer::timeout, this, [this] { Logic.Tick(); });
    Logic.Changed = [this] { SyncView(); };
    Logic.Tell = [](const TArchiveBrowser::TNotice& notice) {
        if (notice.PortFailed)
            Messages().Beep();
        Messages().Show(ApplicationTitle(), notice.Text, notice.Icon, TMessageButtons::Ok);
    };
    // Any answer other than Yes, including a closed box, counts as refusing the incomplete
    // archive.
    Logic.TakeIncomplete = [](const QString& question) { return AskQuestion(question) == TMessageAnswer::Yes; };
    // This first sync sets the buttons' enabled state and the columns before the dialog is ever
    // shown.
    SyncView();
}

TArchiveDialogForm::~TArchiveDialogForm()
{
    // The callbacks are cleared first so that Logic.Close below cannot call back into a form that
    // is being destroyed.
    Logic.Changed = nullptr;
    Logic.Tell = nullptr;
    Logic.TakeIncomplete = nullptr;
    // This covers a dialog destroyed without passing through done; Close is skipped if done
    // already ran it.
    if (Shown && !Closed)
        Logic.Close();
}

void TArchiveDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent repeats after each hide and show; Logic.Show runs only the first time.
    if (Shown)
        return;
    Shown = true;
    Closed = false;
    Logic.Show();
}

void TArchiveDialogForm::done(int result)
{
    // The timer stops before Close so that no tick reaches Logic after it has been closed.
    ReadArchiveTimer->stop();
    if (Shown && !Closed) {
        Closed = true;
        Logic.Close();
    }
    QDialog::done(result);
}

int TArchiveDialogForm::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = ListView1->selectedRanges();
    // -1 means nothing is selected, and it is passed to Logic.Read as-is.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void TArchiveDialogForm::SetUpColumns()
{
    // ColumnsOfType caches the type the headers were built for, so the columns are rebuilt only
    // when the type changes, and never for a device without a link.
    if (!DeviceProfileOf(Process.DeviceType).HasLink || ColumnsOfType == Logic.ArchiveType)
        return;
    ColumnsOfType = Logic.ArchiveType;
    const QStringList captions = TArchiveBrowser::Columns(Logic.ArchiveType);
    ListView1->setColumnCount(int(captions.size()));
    ListView1->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < captions.size(); ++i)
        ListView1->setColumnWidth(i, TArchiveBrowser::ColumnWidth(captions[i]));
    FitColumns();
}

void TArchiveDialogForm::FitColumns()
{
    // The nominal widths were made for a narrower font: a column widens to its caption and
    // its texts ("напряжение", "сопротивление"), and the list to all its columns.
    int total = 0;
    for (int i = 0; i < ListView1->columnCount(); ++i) {
        const int nominal = ListView1->columnWidth(i);
        ListView1->resizeColumnToContents(i);
        ListView1->setColumnWidth(i, std::max(nominal, ListView1->columnWidth(i)));
        total += ListView1->columnWidth(i);
    }
    // The dialog opens wide enough for every column; where the screen is narrower (a desktop
    // scaled to 150 %) the list scrolls sideways instead of pushing the dialog off the screen.
    const int frame = 2 * ListView1->frameWidth() + ListView1->verticalScrollBar()->sizeHint().width();
    if (layout())
        layout()->activate();
    // width minus the list's width is the room taken by everything else. For example, a 474-wide
    // dialog with a 380-wide list, columns totalling 500 and a frame of 20 gives 614, so the
    // dialog grows to 614.
    const int needed = width() - ListView1->width() + total + frame;
    if (width() < needed)
        resize(needed, height());
}

void TArchiveDialogForm::SyncView()
{
    RadioGroup1->setEnabled(Logic.ControlsEnabled);
    Button3->setEnabled(Logic.ControlsEnabled);
    Button2->setEnabled(Logic.ControlsEnabled);
    SetUpColumns();

    // Rows only grow during a listing; a new listing or archive type starts over.
    const int rows = int(Logic.Rows.size());
    // If Logic holds fewer rows than the table, a new listing has started, so the table is emptied
    // and refilled from row 0.
    if (ListView1->rowCount() > rows)
        ListView1->setRowCount(0);
    for (int r = ListView1->rowCount(); r < rows; ++r) {
        ListView1->insertRow(r);
        const QStringList& cells = Logic.Rows[size_t(r)];
        // Cells beyond the current column count are dropped.
        for (int c = 0; c < cells.size() && c < ListView1->columnCount(); ++c)
            ListView1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (ListView1->rowCount() > 0)
        FitColumns();
    // RowToSelect is reset after use so that the selection is applied only once and later syncs
    // keep the operator's choice.
    if (Logic.RowToSelect >= 0 && Logic.RowToSelect < rows) {
        ListView1->selectRow(Logic.RowToSelect);
        Logic.RowToSelect = -1;
    }

    ProgressBar1->setValue(Logic.Progress);
    ProgressLabel->setText(Logic.Label);
    if (Logic.TimerActive && !ReadArchiveTimer->isActive())
        ReadArchiveTimer->start();
    else if (!Logic.TimerActive)
        ReadArchiveTimer->stop();

    // Accepting stops a second accept from being queued. The queued call closes the dialog after
    // the current Logic call has returned, not from inside it.
    if (Logic.Accepted && !Accepting) {
        Accepting = true;
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }
}
