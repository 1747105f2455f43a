#include "model/laboratory.h"

#include "model/settings_file.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("Laboratory");

struct TField {
    const char* Key;
    QString TLaboratoryIdentity::*Member;
};
constexpr TField kFields[] = {
    {"Organisation", &TLaboratoryIdentity::Organisation}, {"Laboratory", &TLaboratoryIdentity::Laboratory},
    {"Accreditation", &TLaboratoryIdentity::Accreditation}, {"Address", &TLaboratoryIdentity::Address},
    {"Procedure", &TLaboratoryIdentity::Procedure},       {"Head", &TLaboratoryIdentity::Head},
};

} // namespace

TLaboratoryIdentity LoadLaboratoryIdentity(QSettings& settings)
{
    TLaboratoryIdentity identity;
    settings.beginGroup(kGroup);
    for (const TField& f : kFields)
        identity.*f.Member = settings.value(QLatin1String(f.Key)).toString();
    settings.endGroup();
    return identity;
}

void SaveLaboratoryIdentity(QSettings& settings, const TLaboratoryIdentity& identity)
{
    settings.beginGroup(kGroup);
    for (const TField& f : kFields)
        settings.setValue(QLatin1String(f.Key), (identity.*f.Member).trimmed());
    settings.endGroup();
    settings.sync();
}

TLaboratoryIdentity LoadLaboratoryIdentity()
{
    // Reading leaves no settings file behind where there was none.
    if (!QFileInfo::exists(SettingsFilePath()))
        return TLaboratoryIdentity();
    return LoadLaboratoryIdentity(*OpenSettingsFile());
}
