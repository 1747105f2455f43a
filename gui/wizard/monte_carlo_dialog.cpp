/*
 * Runs the Monte Carlo check of each channel on a worker thread while the window polls its
 * progress. Start creates a thread that runs Run, which writes Permille channel by channel and
 * then Lines, and sets Done last. A 100 ms timer calls Poll, which copies Permille to the bar and,
 * once Done is set, shows the text and turns the button into Close. Stopping only sets
 * CancelRequested, which the progress callback passes back to the check, so the window stays open
 * until the worker ends. The destructor sets the same flag and waits for the thread.
 */
#include "gui/wizard/monte_carlo_dialog.h"

#include "evaluation/monte_carlo_check.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {
namespace Id {
constexpr int Title = StringId::kMonteCarloCheck, Cancel = 1996, Close = 1997, Running = 1998, Channel = 1999;
} // namespace Id
} // namespace

TMonteCarloDialog::TMonteCarloDialog(const TCalibrator& process, const TChannelDataStore& store, QWidget* parent,
                                     const TMonteCarloOptions& options)
    : QDialog(parent), Process(process), Store(std::make_unique<TChannelDataStore>(store)), Options(options)
{
    setWindowTitle(StringText(Id::Title));
    Caption = new QLabel(StringText(Id::Running), this);
    Progress = new QProgressBar(this);
    // The bar counts in thousandths, on the same scale as Permille.
    Progress->setRange(0, 1000);
    Output = new QPlainTextEdit(this);
    Output->setReadOnly(true);
    Output->setLineWrapMode(QPlainTextEdit::NoWrap);
    Button = new QPushButton(StringText(Id::Cancel), this);
    // One button serves both states: during a run it asks the worker to stop, and after the run it
    // closes the dialog with accept.
    connect(Button, &QPushButton::clicked, this, [this] { Running() ? Stop() : accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption);
    layout->addWidget(Progress);
    layout->addWidget(Output, 1);
    layout->addWidget(Button, 0, Qt::AlignRight);
    resize(820, 420);
    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, [this] { Poll(); });
}

TMonteCarloDialog::~TMonteCarloDialog()
{
    CancelRequested = true;
    if (Worker) {
        // Waits for Run to return before the members it reads are destroyed.
        Worker->wait();
        delete Worker;
    }
}

void TMonteCarloDialog::Start()
{
    // A second call while a worker exists does nothing, so a dialog runs its check at most once.
    if (Worker)
        return;
    Worker = QThread::create([this] { Run(); });
    Worker->start();
    Timer->start();
}

bool TMonteCarloDialog::Running() const
{
    return Worker && !Done;
}

QString TMonteCarloDialog::Text() const
{
    // Lines are written before Done is set and never after.
    return Done ? Lines.join(QLatin1Char('\n')) : QString();
}

// On the worker thread: channel by channel, the share done into Permille, a stop asked
// for by the window honoured between blocks of trials.
void TMonteCarloDialog::Run()
{
    // Only the first kMaxResultChannels channels of the process are checked.
    const int count = std::min<int>(int(Process.Channels.size()), kMaxResultChannels);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const auto progress = [&](double share) {
            // The channel index plus the share done within it, scaled over all channels. For
            // example, with 4 channels, halfway through channel 1 (i = 1, share 0.5) gives 1000 ×
            // 1.5 / 4 = 375.
            Permille = int(1000.0 * (i + share) / count);
            return !CancelRequested.load();
        };
        const TChannelMonteCarlo check = CheckChannelByMonteCarlo(Process, i, (*Store)[size_t(i)], Options, progress);
        lines << StringFormat(Id::Channel, {unsigned(Process.Channels[size_t(i)].ChannelNumber)});
        lines << MonteCarloLines(check);
        lines << QString();
        // A cancelled channel's lines are still kept, but the channels after it are skipped.
        if (check.Cancelled)
            break;
    }
    Lines = lines;
    Permille = 1000;
    // Done is set after Lines and Permille, so whoever sees Done also sees both of them.
    Done = true;
}

void TMonteCarloDialog::Poll()
{
    Progress->setValue(Permille);
    if (!Done)
        return;
    Timer->stop();
    Output->setPlainText(Text());
    Caption->setText(StringText(Id::Title));
    Button->setText(StringText(Id::Close));
    Button->setEnabled(true);
}

void TMonteCarloDialog::Stop()
{
    CancelRequested = true;
    Button->setEnabled(false);
}

void TMonteCarloDialog::reject()
{
    // Escape or the window's close box stops a run first; the dialog closes when it ended.
    if (Running()) {
        Stop();
        return;
    }
    QDialog::reject();
}
