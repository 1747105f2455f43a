// Code tables and their device-type dependent lists.
#include "model/codes.h"
#include "model/channel.h"
#include "model/device_profile.h"

#include <gtest/gtest.h>

using namespace Codes;

// Text looks up an entry by adding the code to a list base. The last case, RefTcTypeBase plus 3,
// has no entry and gives an empty QString rather than failing.
TEST(Codes, TextIsBasePlusCode)
{
    EXPECT_EQ(Text(ProcessTypeBase, 2), QStringLiteral("Серия измерений"));
    EXPECT_EQ(Text(ProcessKindBase, 4), QStringLiteral("ТС (ГОСТ 6651-2009)"));
    EXPECT_EQ(Text(RtdClassBase, 3), QStringLiteral("C"));
    EXPECT_EQ(Text(WireSchemeBase, 1), QStringLiteral("4-х проводная"));
    EXPECT_EQ(Text(GenVoltRangeBase, 3), QStringLiteral("Автовыбор"));
    EXPECT_EQ(Text(VoltRangeBase2, 3), QStringLiteral("50 В"));
    EXPECT_EQ(Text(RefTcTypeBase, 3), QString());
}

// Signal lists are keyed on the device type. DeviceFerida has 8 signals and DeviceTornek has 9,
// each numbered its own way, so Sig1Tc and Sig3Tc are different codes that read the same text.
// DeviceRanta02 and NoDevice have no list, so every lookup for them gives 0 or an empty string.
TEST(Codes, SignalListsDependOnTheDeviceType)
{
    EXPECT_EQ(SignalCount(DeviceFerida), 8);
    EXPECT_EQ(SignalCount(DeviceTornek), 9);
    EXPECT_EQ(SignalCount(DeviceRanta02), 0);
    EXPECT_EQ(SignalText(DeviceFerida, Sig1Tc), QStringLiteral("ТП"));
    EXPECT_EQ(SignalText(DeviceTornek, Sig3Tc), QStringLiteral("ТП"));
    EXPECT_EQ(SignalText(DeviceTornek, Sig3Current4_20), QStringLiteral("ток 4-20"));
    EXPECT_EQ(SignalText(DeviceRanta02, 1), QString());
    EXPECT_EQ(SignalText(NoDevice, 1), QString());

    // Units: device type 1 from base 120, type 3 from 650, code 0 empty in both.
    EXPECT_EQ(SignalUnit(DeviceFerida, 0), QString());
    EXPECT_EQ(SignalUnit(DeviceTornek, 0), QString());
    // Units use the same per-family codes as SignalText, so the Sig1 constants are paired only
    // with DeviceFerida and the Sig3 constants only with DeviceTornek.
    EXPECT_EQ(SignalUnit(DeviceFerida, Sig1Current), QStringLiteral("мА"));
    EXPECT_EQ(SignalUnit(DeviceFerida, Sig1Resistance), QStringLiteral("Ом"));
    EXPECT_EQ(SignalUnit(DeviceFerida, Sig1RefRtd), QStringLiteral("°C"));
    EXPECT_EQ(SignalUnit(DeviceTornek, Sig3Current0_20), QStringLiteral("мА"));
    EXPECT_EQ(SignalUnit(DeviceTornek, Sig3Voltage), QStringLiteral("В"));
    EXPECT_EQ(SignalUnit(DeviceTornek, Sig3RefRtd), QStringLiteral("°C"));
    EXPECT_EQ(SignalUnit(DeviceRanta02, 1), QString());
}

// The thermocouple list is one entry longer for DeviceFerida (13 against 12) and the nominal list
// one entry longer for DeviceTornek (7 against 6). TcTypeText takes no device type, so index 12 is
// the last entry, and only the 13-entry count reaches it.
TEST(Codes, ThermocoupleAndNominalLists)
{
    EXPECT_EQ(TcTypeCount(DeviceFerida), 13);
    EXPECT_EQ(TcTypeCount(DeviceTornek), 12);
    EXPECT_EQ(TcTypeText(12), QStringLiteral("A3 (ТВР)"));
    EXPECT_EQ(NominalCount(DeviceTornek), 7);
    EXPECT_EQ(NominalCount(DeviceFerida), 6);
    EXPECT_EQ(NominalText(DeviceTornek, 0), QStringLiteral("10 Ом"));
    EXPECT_EQ(NominalText(DeviceFerida, 2), QStringLiteral("100 Ом"));
    EXPECT_EQ(NominalText(DeviceRanta02, 2), QString());
}

// Generation codes 0 to 5 read in this order, with current at 1 and voltage at 2. Each code is
// streamed on failure, so a shifted entry shows which code moved.
TEST(Codes, GenerationSignalSwapsCurrentAndVoltage)
{
    const char* expected[] = {"Нет", "Ток", "Напряжение", "Сопротивление", "ТС", "ТП"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(GenSignalText(code), QString::fromUtf8(expected[code])) << code;
}

// Process type 0 and condition 3 have no text and give empty strings. The two kinds at codes 3 and
// 4 have short labels that differ only in the year of the standard.
TEST(Codes, ShortLabelsAndConditions)
{
    EXPECT_EQ(ProcessTypeShort(0), QString());
    EXPECT_EQ(ProcessTypeShort(2), QStringLiteral("Серия"));
    EXPECT_EQ(ProcessKindShort(1), QStringLiteral("УВ"));
    EXPECT_EQ(ProcessKindShort(3), QStringLiteral("ТС(6651-94)"));
    EXPECT_EQ(ProcessKindShort(4), QStringLiteral("ТС(6651-09)"));
    EXPECT_EQ(ProcessKindShort(5), QStringLiteral("Многофункц."));
    EXPECT_EQ(ConditionText(0), QStringLiteral("Новый"));
    EXPECT_EQ(ConditionText(1), QStringLiteral("Сохранен"));
    EXPECT_EQ(ConditionText(2), QStringLiteral("Завершен"));
    EXPECT_EQ(ConditionText(3), QString());
}

// The cases fix a bit layout. Values of 32 and above have no text. Below that, a zero low nibble
// reads "АРМ" whatever bit 4 holds, and a nonzero low nibble reads as one archive or the other
// depending on bit 4. OriginByte builds this layout: (1, 1) gives 16 + 1 = 17 and (0, 1) gives 1.
TEST(Codes, OriginOfAProcess)
{
    const struct { int Value; const char* Text; } cases[] = {
        {0, "АРМ"}, {16, "АРМ"}, {1, "Архив поверки"}, {15, "Архив поверки"},
        {17, "Архив серии"}, {31, "Архив серии"}, {32, ""}, {33, ""}, {255, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OriginText(c.Value), QString::fromUtf8(c.Text)) << c.Value;
    EXPECT_EQ(OriginByte(1, 1), 17);
    EXPECT_EQ(OriginByte(0, 1), 1);
}

// DeviceLabel takes the raw type number: 0 gives the "no device chosen" text, and 1 to 3 each give
// one family's label.
TEST(Codes, DeviceLabels)
{
    EXPECT_EQ(DeviceLabel(0), QStringLiteral("Прибор не выбран"));
    EXPECT_EQ(DeviceLabel(1), QStringLiteral("Ферида-Ранта/Сельва-7"));
    EXPECT_EQ(DeviceLabel(2), QStringLiteral("Ранта-02"));
    EXPECT_EQ(DeviceLabel(3), QStringLiteral("Торнек"));
}

// A device type without a row (none chosen, the family without lists, or a stored value
// no family has) offers no lists, keeps no channel slot and has neither link nor results.
TEST(DeviceProfile, ATypeWithoutARowHasNothing)
{
    // 7 and 255 are values no family has, yet DeviceProfileOf still returns a profile for them,
    // which the loop reads field by field without any check.
    for (int type : {int(NoDevice), int(DeviceRanta02), 7, 255}) {
        const TDeviceProfile& profile = DeviceProfileOf(type);
        EXPECT_EQ(profile.SignalKinds, nullptr) << type;
        EXPECT_FALSE(profile.HasLink || profile.HasResults || profile.HasRecordArchive) << type;
        // TcTypeCount, NominalCount and SignalListBase are added together, so one assertion
        // expects the three of them to give zero for each of these types.
        EXPECT_EQ(TcTypeCount(type) + NominalCount(type) + SignalListBase(type), 0) << type;
        TMeasureChannel channel;
        // For a type without a row, SetSignalType stores nothing, so SignalCode stays at its
        // default 0 instead of becoming Sig1Tc.
        channel.SetSignalType(type, Sig1Tc);
        EXPECT_EQ(channel.SignalCode, 0) << type;
        EXPECT_EQ(SignalUnit(type, 1), QString()) << type;
    }
    // Only the family the program reads over the link has results.
    EXPECT_TRUE(DeviceProfileOf(DeviceFerida).HasResults && DeviceProfileOf(DeviceFerida).HasLink);
    // DeviceTornek has its own code lists but neither link nor results, so having lists does not
    // set these profile flags.
    EXPECT_FALSE(DeviceProfileOf(DeviceTornek).HasResults || DeviceProfileOf(DeviceTornek).HasLink);
}
