/*
 * Supplies every user-visible Russian text of the report preview and the template designer as free
 * functions in one namespace, each building and returning a new QString with no shared state, so
 * they can be called in any order. Most return a fixed literal; the rest fill placeholders with
 * QString::arg, take the file part of a path, or pick a caption by band kind. Ampersands inside
 * the texts mark the letter Qt underlines as the keyboard mnemonic of a menu item, button or
 * label. The file-dialog filters and the band captions depend on the included engine headers.
 */
#include "gui/reports/report_window_texts.h"

#include "reports/engine/prepared_file.h"
#include "reports/engine/template_model.h"

#include <QFileInfo>

namespace ReportWindowText {

QString PreviewTitle() { return QStringLiteral("Предварительный просмотр"); }
// The numbers are inserted as given, with no conversion, so a caller holding 0-based pages must
// add 1 first; PageOf(3, 10) fills %1 with 3 and %2 with 10.
QString PageOf(int page, int count) { return QStringLiteral("Страница %1 из %2").arg(page).arg(count); }
QString PageItem(int page) { return QStringLiteral("Страница %1").arg(page); }
QString NoPages() { return QStringLiteral("Отчет не содержит ни одной страницы"); }
QString FitWidth() { return QStringLiteral("По ширине"); }
QString FitPage() { return QStringLiteral("Страница целиком"); }
QString Print() { return QStringLiteral("&Печать..."); }
QString ExportPdf() { return QStringLiteral("Экспорт в &PDF..."); }
QString ExportCsv() { return QStringLiteral("Экспорт в &CSV..."); }
QString ExportText() { return QStringLiteral("Экспорт в &текст..."); }
QString ExportCsvCaption() { return QStringLiteral("CSV"); }
QString ExportTextCaption() { return QStringLiteral("Текст"); }
QString OpenPrepared() { return QStringLiteral("&Открыть отчет..."); }
QString SavePrepared() { return QStringLiteral("&Сохранить отчет..."); }
// The pattern follows kPreparedReportSuffix, so changing that constant changes what the open and
// save dialogs match; the suffix is read as Latin-1 text.
QString PreparedFilter() { return QStringLiteral("Сохраненный отчет (*.%1)").arg(QLatin1String(kPreparedReportSuffix)); }
QString PreparedOpened(const QString& path) { return QStringLiteral("Открыт отчет %1").arg(path); }
QString FirstPage() { return QStringLiteral("Первая страница"); }
QString PriorPage() { return QStringLiteral("Предыдущая страница"); }
QString NextPage() { return QStringLiteral("Следующая страница"); }
QString LastPage() { return QStringLiteral("Последняя страница"); }
QString ZoomIn() { return QStringLiteral("Увеличить"); }
QString ZoomOut() { return QStringLiteral("Уменьшить"); }
QString Find() { return QStringLiteral("&Найти"); }
QString FindNext() { return QStringLiteral("Найти &далее"); }
QString FindPlaceholder() { return QStringLiteral("Текст для поиска"); }
QString Outline() { return QStringLiteral("&Страницы"); }
QString Close() { return QStringLiteral("&Закрыть"); }
// The search text is inserted verbatim between the quotation marks, so an empty string still
// yields a full sentence.
QString TextNotFound(const QString& text) { return QStringLiteral("Текст «%1» в отчете не найден.").arg(text); }
QString FoundOnPage(int page) { return QStringLiteral("Найдено на странице %1").arg(page); }
QString SearchWrapped() { return QStringLiteral("Поиск продолжен с начала отчета"); }
QString PdfFilter() { return QStringLiteral("Документ PDF (*.pdf)"); }
QString CsvFilter() { return QStringLiteral("Таблица CSV (*.csv)"); }
QString TextFilter() { return QStringLiteral("Текстовый файл (*.txt)"); }
QString ExportDone(const QString& path) { return QStringLiteral("Отчет сохранен в файл %1").arg(path); }
QString PrintFailed() { return QStringLiteral("Отчет не напечатан: принтер недоступен или отказал."); }
// The count is whatever the caller reports as sent to the printer, not the report's page total.
QString PrintDone(int pages) { return QStringLiteral("Отправлено на печать страниц: %1").arg(pages); }
QString Remarks() { return QStringLiteral("Замечания к шаблону"); }
QString NotPrepared(const QString& deviceName)
{
    // The two adjacent literals are joined by the compiler into one string before QStringLiteral
    // builds it, so the single %1 is filled by the device name.
    return QStringLiteral("Данные процесса в отчет не переданы: протоколы готовятся только для процессов прибора "
                          "«%1».")
        .arg(deviceName);
}

QString DesignerTitle(const QString& fileName, bool modified)
{
    // An empty file name stands for a template not yet saved and shows the new-template name;
    // otherwise only the file part is kept, so "/data/forms/protocol.xml" gives "protocol.xml". A
    // modified template gets " *" appended.
    const QString name = fileName.isEmpty() ? NewTemplateName() : QFileInfo(fileName).fileName();
    return QStringLiteral("Редактор шаблона - %1%2").arg(name, modified ? QStringLiteral(" *") : QString());
}
// Shared by DesignerTitle and AskSaveChanges, so renaming the unsaved template here changes both
// the window title and the save prompt.
QString NewTemplateName() { return QStringLiteral("новый шаблон"); }
QString FileMenu() { return QStringLiteral("&Файл"); }
QString EditMenu() { return QStringLiteral("&Правка"); }
QString InsertMenu() { return QStringLiteral("&Вставка"); }
QString Save() { return QStringLiteral("&Сохранить"); }
QString SaveAs() { return QStringLiteral("Сохранить &как..."); }
QString PreviewCommand() { return QStringLiteral("П&редварительный просмотр"); }
QString Undo() { return QStringLiteral("&Отменить"); }
QString Redo() { return QStringLiteral("&Повторить"); }
QString Delete() { return QStringLiteral("&Удалить"); }
QString InsertMemo() { return QStringLiteral("&Текст"); }
QString InsertLine() { return QStringLiteral("&Линия"); }
QString InsertRectangle() { return QStringLiteral("&Прямоугольник"); }
QString InsertBandMenu() { return QStringLiteral("&Бэнд"); }
QString DataTree() { return QStringLiteral("Данные"); }
QString VariablesNode() { return QStringLiteral("Переменные"); }
QString SystemVariablesNode() { return QStringLiteral("Системные переменные"); }
QString Properties() { return QStringLiteral("Свойства"); }
QString AskSaveChanges(const QString& fileName)
{
    // Uses the same rule as DesignerTitle, so the prompt names the file the same way the title bar
    // does.
    const QString name = fileName.isEmpty() ? NewTemplateName() : QFileInfo(fileName).fileName();
    return QStringLiteral("Шаблон «%1» изменен. Сохранить изменения?").arg(name);
}
QString NeedBand() { return QStringLiteral("Сначала добавьте на страницу бэнд: объекты размещаются на бэндах."); }
QString DropOutsideBand() { return QStringLiteral("Перетащите поле на один из бэндов страницы"); }
QString NameTaken(const QString& name) { return QStringLiteral("Имя «%1» уже занято другим объектом шаблона.").arg(name); }
QString NameEmpty() { return QStringLiteral("Имя объекта не может быть пустым."); }
QString Saved(const QString& path) { return QStringLiteral("Шаблон сохранен: %1").arg(path); }

// Fixed names for move and resize steps; the following functions build the other step names from
// the text they are given.
QString MoveStep() { return QStringLiteral("Перемещение"); }
QString ResizeStep() { return QStringLiteral("Изменение размера"); }
QString PropertyStep(const QString& property)
{
    QString p = property;
    // Drops every mnemonic ampersand and then one trailing colon, so a label such as "&Текст:"
    // becomes "Изменение: Текст" rather than showing the marker and the colon.
    p.remove(QLatin1Char('&'));
    if (p.endsWith(QLatin1Char(':')))
        p.chop(1);
    return QStringLiteral("Изменение: %1").arg(p);
}
QString InsertStep(const QString& name) { return QStringLiteral("Вставка %1").arg(name); }
QString DeleteStep(const QString& name) { return QStringLiteral("Удаление %1").arg(name); }

QString BandCaption(int bandKind)
{
    // The integer is cast to TBandKind without a range check; any value that matches no case in
    // the switch, like Unknown, leaves it and gets the generic caption.
    switch (TBandKind(bandKind)) {
    case TBandKind::ReportTitle: return QStringLiteral("Заголовок отчета");
    case TBandKind::ReportSummary: return QStringLiteral("Подвал отчета");
    case TBandKind::PageHeader: return QStringLiteral("Заголовок страницы");
    case TBandKind::PageFooter: return QStringLiteral("Подвал страницы");
    case TBandKind::Header: return QStringLiteral("Заголовок данных");
    case TBandKind::Footer: return QStringLiteral("Подвал данных");
    case TBandKind::MasterData: return QStringLiteral("Данные 1 уровня");
    case TBandKind::DetailData: return QStringLiteral("Данные 2 уровня");
    case TBandKind::SubdetailData: return QStringLiteral("Данные 3 уровня");
    case TBandKind::DataBand4: return QStringLiteral("Данные 4 уровня");
    case TBandKind::DataBand5: return QStringLiteral("Данные 5 уровня");
    case TBandKind::DataBand6: return QStringLiteral("Данные 6 уровня");
    case TBandKind::GroupHeader: return QStringLiteral("Заголовок группы");
    case TBandKind::GroupFooter: return QStringLiteral("Подвал группы");
    case TBandKind::Child: return QStringLiteral("Дочерний бэнд");
    case TBandKind::ColumnHeader: return QStringLiteral("Заголовок колонки");
    case TBandKind::ColumnFooter: return QStringLiteral("Подвал колонки");
    case TBandKind::Overlay: return QStringLiteral("Фон страницы");
    // Breaks out to the generic caption at the end rather than returning its own text.
    case TBandKind::Unknown: break;
    }
    return QStringLiteral("Бэнд");
}

// The property labels end with a colon; PropertyStep removes it when such a label becomes a step
// name.
QString NameLabel() { return QStringLiteral("Имя:"); }
QString TextLabel() { return QStringLiteral("Текст:"); }
QString FontLabel() { return QStringLiteral("Шрифт:"); }
// The size is given in typographic points, while the position and margin labels below use
// millimetres.
QString FontSizeLabel() { return QStringLiteral("Размер, пт:"); }
QString Bold() { return QStringLiteral("Жирный"); }
QString Italic() { return QStringLiteral("Курсив"); }
QString Underline() { return QStringLiteral("Подчеркнутый"); }
QString TextColor() { return QStringLiteral("Цвет текста:"); }
QString HAlignLabel() { return QStringLiteral("По горизонтали:"); }
// The four choices are returned in a fixed order; any caller that turns a list index into an
// alignment depends on that order, so inserting or reordering entries changes what each index
// selects.
QStringList HAlignChoices()
{
    return {QStringLiteral("по левому краю"), QStringLiteral("по центру"), QStringLiteral("по правому краю"),
            QStringLiteral("по ширине")};
}
QString VAlignLabel() { return QStringLiteral("По вертикали:"); }
QStringList VAlignChoices()
{
    // Three vertical choices, top, centre and bottom, with no justified option, unlike the
    // horizontal list.
    return {QStringLiteral("по верхнему краю"), QStringLiteral("по центру"), QStringLiteral("по нижнему краю")};
}
QString WordWrap() { return QStringLiteral("Переносить слова"); }
QString FrameLabel() { return QStringLiteral("Рамка:"); }
QStringList FrameSides()
{
    // The sides come in the order left, right, top, bottom, not clockwise, so an index taken from
    // this list follows that order.
    return {QStringLiteral("слева"), QStringLiteral("справа"), QStringLiteral("сверху"), QStringLiteral("снизу")};
}
QString FrameWidthLabel() { return QStringLiteral("Толщина рамки:"); }
QString FrameStyleLabel() { return QStringLiteral("Линия рамки:"); }
QStringList FrameStyleChoices()
{
    // Six line styles, the last one double; their positions matter in the same way as the
    // alignment choices.
    return {QStringLiteral("сплошная"), QStringLiteral("штрих"), QStringLiteral("пунктир"), QStringLiteral("штрих-пунктир"),
            QStringLiteral("штрих-пунктир-пунктир"), QStringLiteral("двойная")};
}
QString FrameColor() { return QStringLiteral("Цвет рамки:"); }
QString FillLabel() { return QStringLiteral("Заливка:"); }
// A bare word for the fill setting, unlike the bracketed "(нет)" of NoDataSet below.
QString NoFill() { return QStringLiteral("нет"); }
QString StretchLabel() { return QStringLiteral("Растягивание:"); }
QStringList StretchChoices()
{
    // Three stretch modes: none, by text, and by the tallest.
    return {QStringLiteral("не растягивать"), QStringLiteral("по тексту"), QStringLiteral("по самому высокому")};
}
QString FormatKindLabel() { return QStringLiteral("Формат:"); }
QStringList FormatKindChoices()
{
    // Four value kinds: text, number, date and time, and logical.
    return {QStringLiteral("текст"), QStringLiteral("число"), QStringLiteral("дата и время"), QStringLiteral("логический")};
}
QString FormatStringLabel() { return QStringLiteral("Строка формата:"); }
QString LeftLabel() { return QStringLiteral("Слева, мм:"); }
QString TopLabel() { return QStringLiteral("Сверху, мм:"); }
QString WidthLabel() { return QStringLiteral("Ширина, мм:"); }
QString HeightLabel() { return QStringLiteral("Высота, мм:"); }
QString DataSetLabel() { return QStringLiteral("Набор данных:"); }
QString NoDataSet() { return QStringLiteral("(нет)"); }
QString Stretched() { return QStringLiteral("Растягивается по содержимому"); }
QString StartNewPage() { return QStringLiteral("С новой страницы"); }
QString PaperLabel() { return QStringLiteral("Бумага:"); }
QString OrientationLabel() { return QStringLiteral("Ориентация:"); }
// Portrait comes first and landscape second.
QStringList OrientationChoices() { return {QStringLiteral("книжная"), QStringLiteral("альбомная")}; }
QString LeftMarginLabel() { return QStringLiteral("Поле слева, мм:"); }
QString TopMarginLabel() { return QStringLiteral("Поле сверху, мм:"); }
QString RightMarginLabel() { return QStringLiteral("Поле справа, мм:"); }
QString BottomMarginLabel() { return QStringLiteral("Поле снизу, мм:"); }
QString ChooseColor() { return QStringLiteral("Выбор цвета"); }

} // namespace ReportWindowText
