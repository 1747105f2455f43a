#include "reports/report_preparation.h"

#include "evaluation/individual_characteristic.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "reports/report_variables.h"

TProtocolReport::TProtocolReport(TCalibrator& process, TChannelDataStore& results)
    : ProcessObject(process), Store(results), Sets(std::make_unique<TReportDataSets>(process, results))
{
    Sets->RegisterWith(Engine);
}

TProtocolReport::TProtocolReport(TCalibrator& process)
    : ProcessObject(process), OwnStore(std::make_unique<TChannelDataStore>()), Store(*OwnStore),
      Sets(std::make_unique<TReportDataSets>(process, *OwnStore))
{
    Sets->RegisterWith(Engine);
}

TProtocolReport::~TProtocolReport() = default;

TReportPreparation TProtocolReport::PrepareReport(const QString& templatePath, TAdditionalParameterEntry* entry)
{
    TReportPreparation result;
    if (ProcessObject.DeviceType != Codes::DeviceFerida)
        return result;
    if (templatePath.isEmpty())
        Engine.Clear();
    Sets->SetRowCounts();
    Sets->RegisterWith(Engine);
    if (!templatePath.isEmpty()) {
        // A template that cannot be read leaves the report as it was and stops here:
        // nothing would be printed from it.
        if (!Engine.LoadFromFile(templatePath)) {
            result.Error = Engine.LastError();
            result.Warnings = Engine.LoadWarnings();
            return result;
        }
        result.Warnings = Engine.LoadWarnings();
    }
    PublishReportVariables(ProcessObject, Engine.Variables());
    TEvaluationRun run(entry);
    result.Evaluation = EvaluateProcess(ProcessObject, Store, run);
    PublishCharacteristics(ProcessObject, Store);
    result.Prepared = true;
    return result;
}

bool LoadProcessForReport(TDataModuleForm& db, TCalibrator& process, int partyId)
{
    if (partyId <= 0 || !db.LoadWholeProcess(process, partyId))
        return false;
    if (process.ArchiveSource)
        process.ArchiveOpened = 1;
    return true;
}
