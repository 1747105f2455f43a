/*
 * Builds the deviation panel: a combo box picks a channel, a check box switches to the chart of
 * all channels, and a splitter shows the chart view above the characteristic text. ShowResults
 * fills Channels with one chart and characteristic per judged channel, and also builds the
 * all-channel chart. Every control change funnels into Update, which decides what the view and
 * text show. Saving asks the replaceable ChooseFile function for a path, then writes the chart on
 * show at a fixed size.
 */
#include "gui/reports/deviation_panel.h"

#include "charts/chart_painter.h"
#include "evaluation/individual_characteristic.h"
#include "gui/widgets/file_dialogs.h"
#include "model/calibrator.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

namespace Id {
constexpr int Save = 1969;
constexpr int PngFilter = 1970, SvgFilter = 1971;
constexpr int AllChannels = 1972;
} // namespace Id

// Saved files get the size of a protocol chart, twice over for a sharp PNG.
constexpr QSize kSavedChartSize{1440, 720};

} // namespace

TDeviationChartView::TDeviationChartView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(360, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TDeviationChartView::SetChart(const TDeviationChart& chart)
{
    // The view keeps its own copy of the chart; update() schedules a repaint instead of drawing at
    // once.
    Shown = chart;
    update();
}

void TDeviationChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The chart's texts are never smaller than the window's own: they follow the screen's scale.
    PaintDeviationChart(painter, Shown, QRectF(rect()), false, QFontInfo(font()).pixelSize());
}

// The child widgets are created in the initialiser list with the panel as parent, so Qt deletes
// them with it.
TDeviationPanel::TDeviationPanel(QWidget* parent)
    : QWidget(parent)
    , ChannelChoice(new QComboBox(this))
    , AllChoice(new QCheckBox(StringText(Id::AllChannels), this))
    , SaveButton(new QPushButton(StringText(Id::Save), this))
    , View(new TDeviationChartView(this))
    , Text(new QPlainTextEdit(this))
{
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* controls = new QHBoxLayout;
    controls->addWidget(ChannelChoice);
    controls->addWidget(AllChoice);
    controls->addStretch();
    controls->addWidget(SaveButton);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(View);
    split->addWidget(Text);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(split);
    // Every control change re-runs Update, which reads all controls afresh, so the order of these
    // signals does not matter.
    connect(ChannelChoice, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    connect(AllChoice, &QCheckBox::toggled, this, [this] { Update(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { Save(); });
    // The default chooser is a save dialog titled like the chart window, starting in the chart
    // folder. Tests may assign their own function instead.
    ChooseFile = [this](const QString& filter) {
        QFileDialog dialog(window(), StringText(StringId::kDeviationChartTitle), StartFolder(TFileKind::Chart), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        PrepareFileDialog(dialog);
        return RunFileDialog(dialog, TFileKind::Chart);
    };
    // Clear sets the empty state, so the channel list, the all-channel switch and Save start
    // disabled.
    Clear();
}

void TDeviationPanel::ShowResults(const TCalibrator& process, const TChannelDataStore& store)
{
    Channels.clear();
    // currentIndexChanged is blocked while the list is refilled, so Update runs once at the end
    // rather than for each addItem. The blocker is released at the end of the scope.
    const QSignalBlocker block(ChannelChoice);
    ChannelChoice->clear();
    // At most kMaxResultChannels channels are considered, even when the process has more.
    const int count = std::min<int>(int(process.Channels.size()), kMaxResultChannels);
    for (int i = 0; i < count; ++i) {
        TChannelView view;
        view.Chart = BuildDeviationChart(process, store, i);
        if (view.Chart.Series.empty())
            continue;       // a channel the process kind does not judge
        // The characteristic comes from fitting channel i against its own store entry. The label
        // numbers channels from one, so index 2 shows as channel 3. Because skipped channels leave
        // no row, a row in Channels need not equal the channel index.
        view.Characteristic = CharacteristicLines(FitChannelCharacteristic(process, i, store[size_t(i)]));
        Channels.push_back(std::move(view));
        ChannelChoice->addItem(StringFormat(StringId::kFmtChannel, {unsigned(i + 1)}));
    }
    // Index -1 builds the chart kept as AllChannels.
    AllChannels = BuildDeviationChart(process, store, -1);
    Update();
}

void TDeviationPanel::Clear()
{
    Channels.clear();
    AllChannels = TDeviationChart();
    const QSignalBlocker block(ChannelChoice);
    ChannelChoice->clear();
    Update();
}

const TDeviationChart& TDeviationPanel::Chart() const
{
    return View->Chart();
}

QStringList TDeviationPanel::CharacteristicText() const
{
    return Text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TDeviationPanel::SelectChannel(int row)
{
    ChannelChoice->setCurrentIndex(row);
}

void TDeviationPanel::SetAllChannels(bool all)
{
    AllChoice->setChecked(all);
}

void TDeviationPanel::Update()
{
    const int row = ChannelChoice->currentIndex();
    const bool any = !Channels.empty();
    // The channel list is usable only when channels exist and the combined view is off. The
    // all-channel switch needs at least two channels.
    ChannelChoice->setEnabled(any && !AllChoice->isChecked());
    AllChoice->setEnabled(Channels.size() > 1);
    SaveButton->setEnabled(any);
    if (!any) {
        View->SetChart(TDeviationChart());
        Text->clear();
        return;
    }
    // The row is clamped into 0..size-1, so an index of -1 or a stale index still picks a channel.
    // The characteristic text follows the selected row even while the combined chart is shown.
    const TChannelView& current = Channels[size_t(std::clamp(row, 0, int(Channels.size()) - 1))];
    // The combined chart is used only when more than one channel exists, so a box left checked has
    // no effect with a single channel.
    View->SetChart(AllChoice->isChecked() && Channels.size() > 1 ? AllChannels : current.Chart);
    Text->setPlainText(current.Characteristic.join(QLatin1Char('\n')));
}

void TDeviationPanel::Save()
{
    const QString png = StringText(Id::PngFilter), svg = StringText(Id::SvgFilter);
    // Without a chooser function nothing is saved. The PNG and SVG filters are joined with ";;",
    // as QFileDialog expects.
    QString path = ChooseFile ? ChooseFile(png + QStringLiteral(";;") + svg) : QString();
    if (path.isEmpty())
        return;
    // A name without a suffix is saved as PNG: "chart" becomes "chart.png", while "chart.svg"
    // keeps its suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    QString error;
    // The chart on show is saved at kSavedChartSize, not at the widget's size; a failure is shown
    // with the error text.
    if (!SaveDeviationChart(Chart(), path, kSavedChartSize, &error))
        Messages().Show(ApplicationTitle(), error, TMessageIcon::Error, TMessageButtons::Ok);
}

TDeviationWindow::TDeviationWindow(const TCalibrator& process, const TChannelDataStore& store, QWidget* parent)
    : QDialog(parent)
    , PanelWidget(new TDeviationPanel(this))
{
    setWindowTitle(StringText(StringId::kDeviationChartTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelWidget);
    // The results are built once, at construction; later changes to the process do not reach the
    // window.
    PanelWidget->ShowResults(process, store);
    resize(900, 640);
}
