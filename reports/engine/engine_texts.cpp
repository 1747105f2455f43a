#include "reports/engine/engine_texts.h"

namespace EngineText {

QString FileUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось прочитать файл шаблона «%1»: %2").arg(path, reason);
}

QString FileUnwritable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason);
}

QString NotXml(qint64 line, qint64 column, const QString& reason)
{
    return QStringLiteral("Файл не является шаблоном отчета или поврежден (строка %1, позиция %2): %3")
        .arg(line)
        .arg(column)
        .arg(reason);
}

QString NotATemplate(const QString& rootName)
{
    return QStringLiteral("Файл не является шаблоном отчета: корневой элемент «%1» вместо TfrxReport.")
        .arg(rootName);
}

QString EncodingRepaired()
{
    return QStringLiteral("Часть текста шаблона была в кодировке Windows-1251 и перекодирована.");
}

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

QString PageLimit(int pages)
{
    return QStringLiteral("Отчет прерван: больше %1 страниц.").arg(pages);
}

QString NoPages()
{
    return QStringLiteral("В шаблоне нет страниц отчета.");
}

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
