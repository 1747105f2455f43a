/*
 * Builds the dialog that writes verification results into the registry's upload file, and runs the
 * export when the dialog is accepted. The constructor lays out two choices (the process under the
 * cursor, or a date period), two option boxes and a file field. ChooseFile fills the file field
 * and forces an .xml ending. accept() works out the process ids, collects their results through
 * CollectArshinResults and asks once about channels exported before. It then refuses on gaps
 * unless skipping was ticked, writes the file and reports. accept() closes the dialog only after
 * the file was written.
 */
#include "gui/main/arshin_export_dialog.h"

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/name_filter.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "registry/arshin_export.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <set>

TArshinExportDialog::TArshinExportDialog(TDatabase& database, TRowId selected, const QDate& from, const QDate& to,
                                         QWidget* parent)
    : QDialog(parent)
    , Database(database)
    , SelectedId(selected)
    , Selected(new QRadioButton(StringText(StringId::kLabelArshinSelected)))
    , Period(new QRadioButton(StringText(StringId::kLabelArshinPeriod)))
    , From(new QDateEdit(from))
    , To(new QDateEdit(to))
    , WithProtocol(new QCheckBox(StringText(StringId::kLabelArshinWithProtocol)))
    , SkipIncomplete(new QCheckBox(StringText(StringId::kLabelArshinSkipIncomplete)))
    , File(new QLineEdit)
{
    setWindowTitle(StringText(StringId::kLabelArshinTitle));
    for (QDateEdit* date : {From, To}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    // With no process under the cursor (selected == 0) the first choice is disabled and the period
    // starts checked, so only a period can be exported.
    Selected->setEnabled(selected != 0);
    (selected != 0 ? Selected : Period)->setChecked(true);
    auto* period = new QHBoxLayout;
    period->addWidget(Period);
    period->addWidget(new QLabel(StringText(StringId::kLabelArshinFrom)));
    period->addWidget(From);
    period->addWidget(new QLabel(StringText(StringId::kLabelArshinTo)));
    period->addWidget(To);
    period->addStretch();
    auto* file = new QHBoxLayout;
    file->addWidget(File);
    auto* browse = new QPushButton(QStringLiteral("…"));
    connect(browse, &QPushButton::clicked, this, &TArshinExportDialog::ChooseFile);
    file->addWidget(browse);
    File->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Selected);
    layout->addLayout(period);
    layout->addWidget(WithProtocol);
    layout->addWidget(SkipIncomplete);
    layout->addLayout(file);
    layout->addWidget(MakeDialogButtons(this, StringText(StringId::kLabelArshinWrite)));
}

void TArshinExportDialog::ChooseFile()
{
    const QString path = QFileDialog::getSaveFileName(this, windowTitle(), File->text(),
                                                      QtNameFilter(StringText(StringId::kArshinFileFilter)));
    if (!path.isEmpty())
        File->setText(path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xml"));
}

void TArshinExportDialog::accept()
{
    const QString path = File->text().trimmed();
    // An empty field opens the file chooser first. If it is still empty, the dialog stays open;
    // otherwise accept() runs again so that `path`, read before the chooser, picks up the new
    // text.
    if (path.isEmpty()) {
        ChooseFile();
        if (File->text().trimmed().isEmpty())
            return;
        return accept();
    }
    std::vector<TRowId> ids;
    if (Selected->isChecked()) {
        ids.push_back(SelectedId);
    } else {
        // A failed lookup and an empty period are told apart: no value means the database failed,
        // and an empty list means the period holds no processes.
        const auto found = VerificationsBetween(Database, From->date(), To->date());
        if (!found) {
            ShowError(Database.LastError());
            return;
        }
        if (found->empty()) {
            ShowWarning(StringFormat(StringId::kFmtArshinNoProcesses, {From->date().toString(QStringLiteral("dd.MM.yyyy")),
                                                                        To->date().toString(QStringLiteral("dd.MM.yyyy"))}));
            return;
        }
        ids = *found;
    }
    TArshinOptions options;
    options.Laboratory = LoadLaboratoryIdentity();
    options.WithProtocol = WithProtocol->isChecked();
    TArshinBatch batch = CollectArshinResults(Database, ids, options);
    if (!batch.DatabaseError.isEmpty()) {
        ShowError(batch.DatabaseError);
        return;
    }
    // Channels exported before: asked once for all of them.
    QStringList before;
    for (const TArshinRefusal& r : batch.Refusals)
        if (r.ExportedBefore)
            before << r.Text();
    if (!before.isEmpty()) {
        // "Yes" collects again with Again set, so these channels are taken again. "No" drops the
        // flagged refusals, so only real gaps are left in the list below.
        if (AskQuestion(before.join(QLatin1Char('\n')) + QLatin1Char('\n') + StringText(StringId::kAskArshinAgain)) ==
            TMessageAnswer::Yes) {
            options.Again = true;
            batch = CollectArshinResults(Database, ids, options);
        } else {
            std::erase_if(batch.Refusals, [](const TArshinRefusal& r) { return r.ExportedBefore; });
            before.clear();
        }
    }
    QStringList refused;
    // Counts distinct (party, channel) pairs, so several refusals of one channel count once. For
    // example, two refusals for party 3 channel 1 and one for party 3 channel 2 report 2 skipped.
    std::set<std::pair<int, int>> skipped;
    for (const TArshinRefusal& r : batch.Refusals) {
        if (r.ExportedBefore)
            continue;
        refused << r.Text();
        skipped.insert({r.PartyNumber, r.ChannelNumber});
    }
    // When there are gaps and skipping was not ticked, nothing is written and the dialog stays
    // open so the operator can change the choice.
    if (!refused.isEmpty() && !SkipIncomplete->isChecked()) {
        ShowWarning(refused.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + StringText(StringId::kMsgArshinIncomplete));
        return;
    }
    // Reached when every result was refused, or the chosen processes gave none.
    if (batch.Results.empty()) {
        ShowWarning(StringText(StringId::kMsgArshinNothing));
        return;
    }
    const TArshinWriteOutcome written = WriteArshinFile(Database, batch.Results, path, QDate::currentDate());
    if (!written.Written) {
        ShowError(written.Text);
        return;
    }
    QString text = written.Text;
    // The skipped channels are appended to the writer's report so the operator sees what the file
    // lacks.
    if (!refused.isEmpty())
        text += QStringLiteral("\n\n") + StringFormat(StringId::kFmtArshinSkipped, {int(skipped.size())}) +
                QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
    ShowInformation(text);
    QDialog::accept();
}
