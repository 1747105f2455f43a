/*
 * Builds the Russian texts of the report engine's messages: why a file or template could not be
 * read or written, and what in a template was skipped or cut. FileErrorReason and XmlErrorReason
 * turn a Qt file or XML reader error into a short reason. The other functions take that reason, or
 * names from the template, and wrap it in a full sentence with the names filled in. No function
 * does any checking of its own; each only formats what its caller passes.
 */
#include "reports/engine/engine_texts.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace EngineText {

// Maps the device's last error to a reason. `writing` matters only for an open error, where
// reading and writing have different likely causes.
QString FileErrorReason(const QFileDevice& file, bool writing)
{
    switch (file.error()) {
    // An open error is narrowed down by looking at the disk. A missing file is named only when
    // reading, since a file being written need not exist yet. If the folder itself is missing,
    // that is named next. Anything else is reported as a lack of access.
    case QFileDevice::OpenError: {
        const QFileInfo info(file.fileName());
        if (!writing && !info.exists())
            return QStringLiteral("файл не найден");
        if (!QFileInfo(info.absolutePath()).isDir())
            return QStringLiteral("папка не найдена");
        return QStringLiteral("нет доступа к файлу или папке");
    }
    case QFileDevice::PermissionsError: return QStringLiteral("нет доступа к файлу или папке");
    case QFileDevice::ReadError: return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError: return QStringLiteral("ошибка записи (нет места на диске?)");
    case QFileDevice::ResourceError: return QStringLiteral("недостаточно места на диске или памяти");
    // The three errors of replacing a file through rename, remove or copy share one reason for the
    // operator.
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::CopyError: return QStringLiteral("не удалось заменить файл");
    case QFileDevice::AbortError: return QStringLiteral("запись прервана");
    case QFileDevice::TimeOutError: return QStringLiteral("истекло время ожидания");
    // Errors without their own text, such as a fatal or unspecified one, get a general
    // input-output reason.
    default: return QStringLiteral("ошибка ввода-вывода");
    }
}

// Maps the XML reader's error to a reason, which the caller passes on to NotXml together with the
// position.
QString XmlErrorReason(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    // With no reader error, the failure is reported as an empty file.
    case QXmlStreamReader::NoError: return QStringLiteral("пустой файл");
    case QXmlStreamReader::PrematureEndOfDocumentError: return QStringLiteral("файл обрывается до конца документа");
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("неожиданный элемент");
    case QXmlStreamReader::NotWellFormedError: return QStringLiteral("нарушена разметка XML");
    default: return QStringLiteral("ошибка в разметке XML");
    }
}

QString FileUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось прочитать файл шаблона «%1»: %2").arg(path, reason);
}

QString FileUnwritable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason);
}

// Line and column are the reader's position and are shown as they come, before the reason.
QString NotXml(qint64 line, qint64 column, const QString& reason)
{
    return QStringLiteral("Файл не является шаблоном отчета или поврежден (строка %1, позиция %2): %3")
        .arg(line)
        .arg(column)
        .arg(reason);
}

// `rootName` is the element found where TfrxReport was expected.
QString NotATemplate(const QString& rootName)
{
    return QStringLiteral("Файл не является шаблоном отчета: корневой элемент «%1» вместо TfrxReport.")
        .arg(rootName);
}

QString EncodingRepaired()
{
    return QStringLiteral("Часть текста шаблона была в кодировке Windows-1251 и перекодирована.");
}

// The reason is placed in parentheses. The text tells the operator that the damaged lists are kept
// in the file as they were.
QString BadPropData(const QString& reason)
{
    return QStringLiteral("Списки наборов данных и переменных шаблона повреждены (%1) и не прочитаны; "
                          "в файле они сохраняются без изменений.")
        .arg(reason);
}

QString ScriptNotRun()
{
    return QStringLiteral("Шаблон содержит сценарии. Они сохраняются в файле, но не выполняются: "
                          "отчет может отличаться от задуманного автором шаблона.");
}

QString DialogPageIgnored(const QString& name)
{
    return QStringLiteral("Диалоговая страница «%1» шаблона не показывается.").arg(name);
}

QString UnknownDataSet(const QString& owner, const QString& dataSetName)
{
    return QStringLiteral("«%1»: набор данных «%2» неизвестен.").arg(owner, dataSetName);
}

// The arguments come in the order data set, field, while the sentence names the field first,
// through %2 before %1.
QString UndeclaredField(const QString& dataSetName, const QString& field)
{
    return QStringLiteral("Поле «%2» не объявлено в наборе данных «%1».").arg(dataSetName, field);
}

QString UnknownName(const QString& owner, const QString& name)
{
    return QStringLiteral("«%1»: неизвестное имя «%2» напечатано пустым.").arg(owner, name);
}

QString BadExpression(const QString& owner, const QString& expression, const QString& reason)
{
    return QStringLiteral("«%1»: ошибка в выражении [%2]: %3. Выражение напечатано как текст.")
        .arg(owner, expression, reason);
}

QString EvaluationFailed(const QString& owner, const QString& expression, const QString& reason)
{
    return QStringLiteral("«%1»: выражение [%2] не вычислено: %3.").arg(owner, expression, reason);
}

QString UnsupportedObject(const QString& name, const QString& className)
{
    return QStringLiteral("Объект «%1» (%2) не поддерживается и показан рамкой.").arg(name, className);
}

QString UnsupportedBand(const QString& name, const QString& className)
{
    return QStringLiteral("Элемент «%1» (%2) не печатается.").arg(name, className);
}

QString UnplacedBand(const QString& name)
{
    return QStringLiteral("Бэнд «%1» не связан с бэндом данных и не печатается.").arg(name);
}

QString ChildCycle(const QString& name, const QString& child)
{
    return QStringLiteral("Бэнд «%1» снова ссылается на дочерний бэнд «%2»: цепочка замкнута, повтор не печатается.")
        .arg(name, child);
}

QString UnterminatedBracket(const QString& owner, const QString& rest)
{
    // Only the first 40 characters of the unclosed rest are quoted, so a long text does not flood
    // the message.
    return QStringLiteral("«%1»: скобка «[» не закрыта; текст «%2» напечатан как есть.").arg(owner, rest.left(40));
}

// The width and height are printed as Qt formats a double by default.
QString BadPaperSize(const QString& page, double widthMm, double heightMm)
{
    return QStringLiteral("Страница «%1»: недопустимый размер бумаги %2 × %3 мм; страница не печатается.")
        .arg(page)
        .arg(widthMm)
        .arg(heightMm);
}

// `rows` is the number of rows already printed before the walk was stopped.
QString EndlessDataSet(const QString& dataSetName, int rows)
{
    return QStringLiteral("Набор данных «%1» не сообщил о конце данных; выведено первых %2 строк.")
        .arg(dataSetName)
        .arg(rows);
}

QString BandTooTall(const QString& name)
{
    return QStringLiteral("Бэнд «%1» выше страницы и обрезан.").arg(name);
}

// `pages` is the limit that was exceeded, not the number of pages printed.
QString PageLimit(int pages)
{
    return QStringLiteral("Отчет прерван: больше %1 страниц.").arg(pages);
}

QString NoPages()
{
    return QStringLiteral("В шаблоне нет страниц отчета.");
}

// The same wording as FileUnreadable, but for a saved report rather than a template.
QString PreparedUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось прочитать файл отчета «%1»: %2").arg(path, reason);
}

QString NotAPreparedReport(const QString& path)
{
    return QStringLiteral("Файл «%1» не является сохраненным отчетом.").arg(path);
}

QString PreparedFromLaterVersion(const QString& path)
{
    return QStringLiteral("Отчет «%1» сохранен более новой версией программы и не может быть открыт.").arg(path);
}

QString PreparedDamaged(const QString& path)
{
    return QStringLiteral("Файл отчета «%1» поврежден.").arg(path);
}

} // namespace EngineText
