/*
 * Lists the shared string-table identifiers once, as an X-macro whose entries are each a name and
 * its number. The list is expanded below into int constants in namespace StringId. Because
 * PELICOR_STRING_IDS stays defined after that expansion, other code can expand the same list again
 * with its own X to get names and numbers side by side. The entries are grouped by where the texts
 * are used, not sorted by number. A new identifier goes into its group, with a short quote of its
 * text where a reader would otherwise have to look it up.
 */
#pragma once
// Names of the string-table identifiers the program addresses from more than one place
// or from the setup forms, so a reader sees kMsgNoOperator, not 376. An identifier used
// in one file only may keep a local name there; result keys have theirs in
// evaluation/result_keys.h. Every name here is checked against resources/strings.txt by
// the string-table tests.
//
// Prefixes: kLabel a field or column caption, kMsg a message or status text, kAsk a
// question (its first line repeats the message), kFmt a text with %u/%s to fill.

#define PELICOR_STRING_IDS(X)                                                           \
    X(kApplicationTitle, 2000)          /* the program's name in titles and messages */ \
    X(kTemplateFileFilter, 45)          /* "Файл шаблона (*.fr3)|*.fr3" */               \
    /* channel, generation-channel and reference captions */                            \
    X(kLabelSignal, 71)                                                                 \
    X(kLabelSensorSerial, 72)                                                           \
    X(kLabelLowSignal, 73)                                                              \
    X(kLabelHighSignal, 74)                                                             \
    X(kLabelWireScheme, 75)                                                             \
    X(kLabelTcType, 76)                                                                 \
    X(kLabelTcClass, 77)                                                                \
    X(kLabelColdJunctionChannel, 78)                                                    \
    X(kLabelEtcSerial, 79)                                                              \
    X(kLabelRtdType, 80)                                                                \
    X(kLabelRtdClass, 81)                                                               \
    X(kLabelRtdNominal, 82)                                                             \
    X(kLabelEtrSerial, 86)                                                              \
    X(kLabelMeasureType, 90)                                                            \
    X(kLabelMeasureUnits, 91)                                                           \
    X(kLabelView, 93)                                                                   \
    X(kLabelSkipCount, 94)                                                              \
    /* the wizard's pages */                                                            \
    X(kLabelProcessSteps, 270)          /* "Параметры процесса" */                       \
    X(kLabelStage, 271)                                                                 \
    X(kLabelFirstStep, 272)             /* the steps' names follow it */                \
    X(kLabelChannelSwitch, 275)                                                         \
    X(kLabelEtrParameters, 280)                                                         \
    X(kLabelEtrCoefficientA, 284)                                                       \
    X(kLabelEtrCoefficientB, 285)                                                       \
    X(kLabelEtrCoefficientC, 286)                                                       \
    X(kLabelEtrCoefficientM, 287)                                                       \
    X(kLabelEtcParameters, 295)                                                         \
    X(kLabelEtcType, 297)                                                               \
    X(kLabelTargetValue, 310)                                                           \
    X(kLabelReference, 311)             /* "Эталон" */                                  \
    X(kLabelDeviation, 314)                                                             \
    X(kLabelTravel, 315)                                                                \
    X(kLabelEtrSensitivity, 324)                                                        \
    X(kLabelProcessType, 512)           /* "Тип процесса: " */                          \
    X(kLabelProcessKind, 513)           /* "Вид процесса: " */                          \
    X(kLabelReferenceVirtual, 481)                                                      \
    X(kLabelReferencePerPoint, 482)                                                     \
    X(kArchiveSignalNames, 520)         /* "нет", "ток", ...: 520 + archive signal code */ \
    X(kFmtChannel, 391)                 /* "Канал %u" */                                \
    X(kFmtNumber, 394)                  /* "№%u" */                                     \
    X(kFmtMeasuringReference, 395)      /* "Канал %u (%s, %s)" */                       \
    X(kFmtGenerationReference, 397)     /* "Канал генерации %u (%s, %s)" */             \
    X(kFmtChannelPrefix, 1720)          /* "Канал %u: " */                              \
    X(kDeviationChartTitle, 1960)       /* "График отклонений" */                       \
    X(kMonteCarloCheck, 1979)           /* "Проверка методом Монте-Карло" */            \
    /* checks of the setup forms */                                                     \
    X(kAskBadSampleCount, 336)                                                          \
    X(kMsgBadSampleCount, 337)                                                          \
    X(kMsgNoEtcSerial, 345)                                                             \
    X(kMsgNoEtrSerial, 346)                                                             \
    X(kMsgNoEtcType, 347)                                                               \
    X(kMsgBadEtrParameter, 349)                                                         \
    X(kAskReplaceChannel, 350)                                                          \
    X(kMsgNoSignal, 352)                                                                \
    X(kAskBadGenChannel, 362)                                                           \
    X(kMsgBadGenChannel, 363)                                                           \
    X(kAskBadUncertainty, 372)                                                          \
    X(kMsgBadUncertainty, 373)                                                          \
    X(kAskNoOperator, 375)                                                              \
    X(kMsgNoOperator, 376)                                                              \
    X(kAskNoDevice, 378)                                                                \
    X(kMsgNoDevice, 379)                                                                \
    X(kAskCancelParameters, 380)                                                        \
    X(kMsgDeleteFailed, 381)                                                            \
    X(kAskSaveAndExit, 800)                                                             \
    X(kAskSaveAndPrint, 801)                                                            \
    X(kMsgStoreFailed, 1200)            /* a record or a page could not be stored */    \
    X(kMsgSavedNotCompleted, 1728)                                                      \
    /* the upload to the national registry */                                           \
    X(kLabelArshinExport, 1540)         /* "Выгрузка во ФГИС «Аршин»…" */               \
    X(kFmtBadSignCipher, 1551)                                                          \
    X(kFmtArshinSkipped, 1561)                                                          \
    X(kLabelArshinWrite, 1595)                                                          \
    X(kMsgArshinIncomplete, 1563)                                                       \
    X(kAskArshinAgain, 1567)                                                            \
    X(kMsgArshinNothing, 1582)                                                          \
    X(kFmtArshinNoProcesses, 1583)                                                      \
    X(kLabelArshinTitle, 1584)                                                          \
    X(kLabelArshinSelected, 1585)                                                       \
    X(kLabelArshinPeriod, 1586)                                                         \
    X(kLabelArshinFrom, 1587)                                                           \
    X(kLabelArshinTo, 1588)                                                             \
    X(kLabelArshinWithProtocol, 1589)                                                   \
    X(kLabelArshinSkipIncomplete, 1590)                                                 \
    X(kArshinFileFilter, 1591)                                                          \
    X(kLabelInstrumentTypes, 1660)      /* "Типы СИ" */                                  \
    X(kLabelTypeName, 1661)                                                             \
    X(kLabelTypeRegisterNumber, 1662)                                                   \
    X(kLabelTypeModifications, 1663)                                                    \
    X(kLabelTypeInterval, 1664)                                                         \
    X(kLabelInstrumentType, 1665)                                                       \
    X(kLabelModification, 1666)                                                         \
    X(kLabelVerificationKind, 1667)                                                     \
    X(kLabelKindPeriodic, 1668)                                                         \
    X(kLabelKindPrimary, 1669)                                                          \
    X(kLabelMarkPassport, 1670)                                                         \
    X(kLabelMarkInstrument, 1671)                                                       \
    X(kLabelSticker, 1672)                                                              \
    X(kLabelSignCipher, 1673)                                                           \
    X(kLabelReferenceRegisterNumber, 1674)                                              \
    X(kLabelReferenceTypeNumber, 1675)                                                  \
    X(kMsgTypeWithoutName, 1676)                                                        \
    X(kMsgTypeInterval, 1677)                                                           \
    X(kLabelTypeAdd, 1678)                                                              \
    X(kLabelTypeSave, 1679)                                                             \
    X(kLabelTypeDelete, 1680)                                                           \
    X(kLabelDirectoriesMenu, 1681)                                                      \
    X(kLabelInstrumentTypesAction, 1682)                                                \
    X(kMsgStandardNeedsReason, 1792)    /* a standard named by issued protocols changed */ \
    X(kLabelThermometersAction, 1730)                                                   \
    X(kLabelThermocouplesAction, 1731)                                                  \
    X(kLabelGenChannelsAction, 1732)                                                    \
    X(kLabelManagersAction, 1733)                                                       \
    X(kLabelDevicesAction, 1734)                                                        \
    X(kLabelThermometerDirectory, 1735)                                                 \
    X(kLabelThermocoupleDirectory, 1736)                                                \
    X(kLabelGenChannelDirectory, 1737)                                                  \
    X(kMsgNoDeviceForDirectory, 1738)                                                    \
    X(kLabelTypeNone, 1683)

namespace StringId {
// Turns each X(name, id) entry into a compile-time constant. The entry's comma-separated pair
// fills the macro's two parameters, so X(kMsgNoOperator, 376) becomes constexpr int kMsgNoOperator
// = 376. Because the constants are constexpr ints, they can serve as case labels and as template
// or array-size arguments, and they cost no storage.
#define PELICOR_STRING_ID_CONSTANT(name, id) constexpr int name = id;
// Applying the list to the helper macro emits every constant inside StringId. The helper is
// undefined right after, so its name cannot clash with other headers. The list macro itself stays
// available for other expansions.
PELICOR_STRING_IDS(PELICOR_STRING_ID_CONSTANT)
#undef PELICOR_STRING_ID_CONSTANT
} // namespace StringId
