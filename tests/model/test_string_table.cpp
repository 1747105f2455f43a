// The string table against the texts the other parts of the program rely on.
#include "model/string_ids.h"
#include "model/string_table.h"

#include <gtest/gtest.h>

namespace {

// Pairs a table identifier with the text that StringText is expected to return for it, written as
// UTF-8 source bytes.
struct Entry {
    int Id;
    const char* Text;
};

// A sample across every group: code-table bases, messages of every subsystem, result
// keys, data-set field lists, log lines with their trailing blanks.
const Entry kSample[] = {
    {1, "SOFTWARE\\Pelicor\\Settings"},
    {5, "2400"}, {8, "9600"}, {14, "115200"},
    {20, "Нет"}, {21, "Поверка"}, {22, "Серия измерений"}, {23, "Мультиметр"},
    {30, "Нет"}, {31, "Универсальный вход"}, {34, "ТС (ГОСТ 6651-2009)"}, {35, "Многофункциональный прибор"},
    {40, "Нет"}, {41, "Ферида-Ранта/Сельва-7"}, {43, "Торнек"},
    {45, "Файл шаблона (*.fr3)|*.fr3"},
    {50, "Нет"}, {51, "Нечетный"}, {52, "Четный"}, {53, "Маркер (1)"}, {55, "1"}, {56, "2"},
    {60, "Ошибка инициализации коммуникационного порта %s.\nПорт используется другой программой.\nОшибка %u (%s)"},
    {64, "С устройством нет связи. Проверьте параметры соединения"},
    {94, "Пропуск измерений"},
    {100, "нет"}, {102, "ток 4-20"}, {108, "ЭТС"}, {109, "КТС"},
    {110, "нет"}, {114, "ТС"}, {117, "ЭТС"},
    {121, "мА"}, {124, "°C"}, {127, "°C"},
    {130, "R (ТПП13)"}, {137, "E (ТХКн)"}, {142, "A3 (ТВР)"},
    {150, "R (ТПП13)"}, {152, "B (ТПР)"},
    {160, "Pt 1,3910"}, {168, "Ni 1,6170(6651-2009)"},
    {170, "Проволочный"}, {175, "3-х проводная"}, {180, "линейная"}, {182, "квадратичная"},
    {190, "температура"}, {200, "вторичный"}, {210, "AA"}, {213, "C"}, {220, "1"},
    {230, "абсолютное значение"}, {231, "% диапазона"},
    {240, "канал %u"}, {247, "точка №%u"}, {250, "°C"}, {253, "°C/мин"},
    {261, "Годен"}, {262, "Не годен"}, {263, "<поверка не произведена>"},
    {270, "Параметры процесса"}, {278, "Результаты процесса"},
    {289, "U градуировки ЭТС (Расш. неопр.)"}, {300, "%u. %s °C: %s мВ"},
    {341, "ЭТС задан неправильно.Изменить? В случае отказа данные на странице не будут сохранены"},
    {350, "Канал с таким номером уже существует.\nЗаменить данные этого канала?\nДа - заменить данные, Нет - изменить номер канала"},
    {370, "Архив считать невозможно"}, {381, "При удалении партии произошла ошибка"},
    {397, "Канал генерации %u (%s, %s)"},
    {410, "10 Ом"}, {420, "50 Ом"}, {425, "1000 Ом"},
    {430, "Виртуальный"}, {435, "Нет"}, {436, "Напряжение"}, {437, "Ток"}, {440, "ТП"},
    {445, "100 мВ"}, {450, "100 мВ"}, {454, "Автовыбор"}, {460, "400 Ом"}, {470, "Потребление"},
    {482, "по точкам"}, {486, "% диапазона"},
    {490, "№ страницы"}, {503, "Изм. сигнал "}, {512, "Тип процесса: "}, {526, "Вирт."},
    {530, "Канал генерации прибор"},
    {551, "Отклонение t° ТС вверх с учётом U"},
    {591, "Суммарная стандартная неопределенность измерения сопротивления  uc(Rk), Ом"},
    {626, "мВ"}, {651, "мА"}, {654, "Ом"}, {658, "°C"},
    {680, "Параметры поверки"}, {696, "Серийный номер прибора"},
    {802, "Возможно, не все данные были введены. Неполное сохранение может привести к потере результатов работы.\n"
          "Рекомендуется проверить все параметры и перейти на пункт 'результаты' для полного сохранения процесса\n"
          "Сохранить процесс 'как есть' и выйти?\nДа - сохранить и выйти\nНет - выйти без сохранения\n"
          "Отмена -  продолжить работу с процессом"},
    {900, "Заключение"}, {902, "Перегрузка"}, {903, "?"},
    {920, "Номер канала"}, {957, "Перепад температуры по горизонтали"},
    {976, "ТП Tхс пов"}, {1002, "ТП deltaTдопТЕ"}, {1040, "ТС W100минТЕ"}, {1093, "Тип эталонного канала"},
    {1122, "Точка"},
    {1132, "ID\nНомер\nRттв\na\nb\nc\nM"},
    {1136, "ID\nКанал\nИзмерение\nЗначение"},
    {1140, "Каналы"}, {1147, "ИзмеренияПО"}, {1148, "Измерения2"}, {1169, "DeltaTExtDown"},
    {1500, "Ответ не принят. Нет данных в приемном буфере. "},
    {1518, "Разбор архива, ошибка передачи архива. Тип команды "},
    {1521, "IOCOM, ошибка создания handle, "},
    {1522, "Ошибка связи с прибором. Отсутствие ответа 7 раз"},
    {2000, "ПО Ферида-Ранта/Сельва-7"},
};

TEST(StringTable, SampleMatchesTheVocabulary)
{
    // Each expected text goes through QString::fromUtf8, so Cyrillic letters and the degree sign
    // are compared as text. The identifier is streamed into the failure message, which shows which
    // entry differs.
    for (const Entry& e : kSample)
        EXPECT_EQ(StringText(e.Id), QString::fromUtf8(e.Text)) << "id " << e.Id;
}

// Every list must begin with the field "ID". The count and the last field must also match, so a
// lost, added or renamed field at the end is caught.
TEST(StringTable, FieldListsHaveTheirLineCount)
{
    // The data-set field lists are split at line feeds; their sizes are part of the
    // report interface.
    const struct { int Id; int Fields; const char* Last; } lists[] = {
        {1130, 65, "Причина"}, {1131, 90, "Причина"}, {1132, 7, "M"}, {1133, 4, "Количество точек"},
        {1134, 4, "T"}, {1135, 12, "Ход ТЕ"}, {1136, 4, "Значение"}, {1137, 36, "ВариацияТЕ"},
        {1138, 57, "Причина"},
    };
    for (const auto& l : lists) {
        // A trailing line feed would add an empty last field. That would break both the count and
        // the Last check. For example, 1132 "ID\nНомер\nRттв\na\nb\nc\nM" splits into 7 fields:
        // the first is "ID" and the last is "M".
        const QStringList fields = StringText(l.Id).split(QLatin1Char('\n'));
        EXPECT_EQ(fields.size(), l.Fields) << "id " << l.Id;
        EXPECT_EQ(fields.first(), QStringLiteral("ID"));
        EXPECT_EQ(fields.last(), QString::fromUtf8(l.Last)) << "id " << l.Id;
    }
}

// A missing identifier yields an empty string rather than a failure. The identifiers used here are
// zero, negative, very large, 2001 just past the highest, and gaps inside groups.
TEST(StringTable, AbsentIdentifiersGiveEmptyText)
{
    for (int id : {0, 2, 44, 46, 85, 118, 120, 153, 1977, 2001, -1, 65535})
        EXPECT_TRUE(StringText(id).isEmpty()) << "id " << id;
    // The expressions are written as a group base plus an offset. 130 + 12 = 142 is present in the
    // sample, while 150 + 3 = 153 is absent even though 152 exists. So groups are not filled
    // contiguously.
    EXPECT_EQ(StringText(130 + 12), QStringLiteral("A3 (ТВР)"));
    EXPECT_TRUE(StringText(150 + 3).isEmpty());
}

// A name in the code for an identifier the table lacks would show the operator nothing.
TEST(StringTable, EveryNamedIdentifierIsInTheTable)
{
    // Every identifier that has a StringId name must be among those the table reports.
    const QList<int> ids = StringIds();
// PELICOR_STRING_IDS expands this macro once for each name and number pair. The failure message
// shows the name and its number, so a missing entry can be found without a lookup.
#define PELICOR_EXPECT_PRESENT(name, id) EXPECT_TRUE(ids.contains(StringId::name)) << #name " = " << id;
    PELICOR_STRING_IDS(PELICOR_EXPECT_PRESENT)
#undef PELICOR_EXPECT_PRESENT
}

// The identifiers are not contiguous. There are 975 of them between 1 and 2000, so a test here
// fails when an entry is added or removed.
TEST(StringTable, EveryIdentifierIsInRange)
{
    const QList<int> ids = StringIds();
    // This count has to change together with the table whenever texts are added.
    EXPECT_EQ(ids.size(), 975);
    // The list is expected to begin at the lowest identifier, 1, and end at the highest, 2000.
    EXPECT_EQ(ids.first(), 1);
    EXPECT_EQ(ids.last(), 2000);
}

TEST(StringTable, FormatsNumbersAndTexts)
{
    // Text 397 is "Канал генерации %u (%s, %s)". The arguments 3, "Прибор" and "Ток" fill %u, %s
    // and %s in order.
    EXPECT_EQ(StringFormat(397, {3, QStringLiteral("Прибор"), QStringLiteral("Ток")}),
              QStringLiteral("Канал генерации 3 (Прибор, Ток)"));
    // Text 300 is "%u. %s °C: %s мВ". The number 2 and the two strings are inserted as given, so
    // the decimal commas come from the arguments themselves.
    EXPECT_EQ(StringFormat(300, {2, QStringLiteral("100,0"), QStringLiteral("4,095")}),
              QStringLiteral("2. 100,0 °C: 4,095 мВ"));
    // The arguments fill that text's %s, %u and %s in order. The expected result shows the port
    // name, the error number and the error text each in its own place.
    EXPECT_EQ(StringFormat(62, {QStringLiteral("ttyS0"), 2, QStringLiteral("No such file")}),
              QStringLiteral("Ошибка инициализации коммуникационного порта ttyS0.\nОшибка 2 (No such file)"));
    // A percent sign that starts no conversion stays; %% is one percent sign.
    EXPECT_EQ(FormatText(QStringLiteral("% диапазона %d%%"), {-5}), QStringLiteral("% диапазона -5%"));
    // Missing arguments leave their conversion out instead of reading past the list.
    EXPECT_EQ(StringFormat(240, {}), QStringLiteral("канал "));
}

} // namespace
