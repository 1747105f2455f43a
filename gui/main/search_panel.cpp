/*
 * Builds the search panel's widgets and turns what the operator entered into a TPartyFilter. The
 * panel only collects input. Reset fills the type and kind lists, Input copies the widget states
 * into a TSearchInput, and clicking Поиск only emits SearchRequested, so reading the input,
 * calling ApplySearch and re-reading the list are left to whoever listens. Index 0 of each combo
 * box is Любой, and the code entries follow in order, so the combo index is the value the filter
 * receives.
 */
#include "gui/main/search_panel.h"

#include "model/codes.h"
#include "model/datetime.h"
#include "model/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
const QString kAny = QStringLiteral("Любой");
}

void ApplySearch(const TSearchInput& input, TPartyFilter& filter)
{
    // An empty field turns the number condition off as 0. A text the digits-only validator let
    // through can still fail toInt, for instance a run of digits too long for int, and then the
    // old number stays.
    if (input.NumberText.isEmpty()) {
        filter.PartyNumber = 0;
    } else {
        bool whole = false;
        const int number = input.NumberText.toInt(&whole);
        if (whole)
            filter.PartyNumber = number;
        else
            Messages().Show(ApplicationTitle(), QStringLiteral("Номер поверки введен неправильно"),
                            TMessageIcon::Question, TMessageButtons::Ok);
    }

    // With the date box on but Begin after End, the date condition is turned off while both stored
    // days keep their old values. Only an unchecked box resets EndDate to today.
    if (input.ByDate && input.Begin.date() <= input.End.date()) {
        filter.ByDate = 1;
        filter.BeginDate = ToDayCount(input.Begin.date());
        filter.EndDate = ToDayCount(input.End);
    } else {
        filter.ByDate = 0;
        if (!input.ByDate)
            filter.EndDate = NowDayCount();
    }

    filter.ByProcess = input.ByProcess ? 1 : 0;
    if (input.ByProcess) {
        // The combo index is stored unchanged. When ByProcess is off, the previous type and kind
        // stay in the filter.
        filter.ProcessType = int8_t(input.TypeIndex);
        filter.ProcessKind = int8_t(input.KindIndex);
    }
}

TSearchPanel::TSearchPanel(QWidget* parent)
    : QWidget(parent)
    , Number(new QLineEdit(this))
    , ByDate(new QCheckBox(QStringLiteral("По дате"), this))
    , Begin(new QDateTimeEdit(this))
    , End(new QDateTimeEdit(this))
    , ByProcess(new QCheckBox(QStringLiteral("По типу процесса"), this))
    , Type(new QComboBox(this))
    , Kind(new QComboBox(this))
    , Search(new QPushButton(QStringLiteral("Поиск"), this))
{
    // Digits only; a process number is never negative.
    Number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Number));
    for (QDateTimeEdit* edit : {Begin, End}) {
        // Russian month and day names in the calendar, whatever the desktop's language.
        edit->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
    }
    Search->setToolTip(QStringLiteral("Начать поиск процесса в БД"));
    connect(Search, &QPushButton::clicked, this, &TSearchPanel::SearchRequested);

    auto* layout = new QGridLayout(this);
    int row = 0;
    layout->addWidget(new QLabel(QStringLiteral("№ Процесса"), this), row++, 0, 1, 2);
    layout->addWidget(Number, row++, 0, 1, 2);
    layout->addWidget(ByDate, row++, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Дата:"), this), row++, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("с"), this), row, 0);
    layout->addWidget(Begin, row++, 1);
    layout->addWidget(new QLabel(QStringLiteral("по"), this), row, 0);
    layout->addWidget(End, row++, 1);
    layout->addWidget(ByProcess, row++, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Тип"), this), row, 0);
    layout->addWidget(Type, row++, 1);
    layout->addWidget(new QLabel(QStringLiteral("Вид"), this), row, 0);
    layout->addWidget(Kind, row++, 1);
    layout->addWidget(Search, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
}

void TSearchPanel::Reset(const QDateTime& now)
{
    Begin->setDateTime(now);
    End->setDateTime(now);
    Type->clear();
    Type->addItem(kAny);
    // The item order gives the stored index its meaning: Любой at 0, then one item for each code
    // from Verification through Multimeter.
    for (int code = Codes::Verification; code <= Codes::Multimeter; ++code)
        Type->addItem(Codes::Text(Codes::ProcessTypeBase, code));
    Kind->clear();
    Kind->addItem(kAny);
    for (int code = Codes::UnifiedInput; code <= Codes::MultiFunction; ++code)
        Kind->addItem(Codes::Text(Codes::ProcessKindBase, code));
    Type->setCurrentIndex(0);
    Kind->setCurrentIndex(0);
}

TSearchInput TSearchPanel::Input() const
{
    TSearchInput input;
    input.NumberText = Number->text();
    input.ByDate = ByDate->isChecked();
    input.Begin = Begin->dateTime();
    input.End = End->dateTime();
    input.ByProcess = ByProcess->isChecked();
    // currentIndex is -1 while a list is empty, before Reset has filled it; max maps that to 0,
    // the Любой position.
    input.TypeIndex = std::max(0, Type->currentIndex());
    input.KindIndex = std::max(0, Kind->currentIndex());
    return input;
}
