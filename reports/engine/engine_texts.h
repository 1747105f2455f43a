#pragma once
// Texts the report engine gives the operator (through the caller's message facade):
// why a template could not be read or written, and what in it could not be printed.

#include <QString>

class QFileDevice;
class QXmlStreamReader;

namespace EngineText {

// Why a file could not be opened, read or written, and why a template is not well-formed
// XML, in the operator's words (the system's own texts are English).
QString FileErrorReason(const QFileDevice& file, bool writing = false);
QString XmlErrorReason(const QXmlStreamReader& xml);

QString FileUnreadable(const QString& path, const QString& reason);
QString FileUnwritable(const QString& path, const QString& reason);
QString NotXml(qint64 line, qint64 column, const QString& reason);
QString NotATemplate(const QString& rootName);
QString EncodingRepaired();
QString BadPropData(const QString& reason);
QString ScriptNotRun();
QString DialogPageIgnored(const QString& name);
QString UnknownDataSet(const QString& owner, const QString& dataSetName);
QString UndeclaredField(const QString& dataSetName, const QString& field);
QString UnknownName(const QString& owner, const QString& name);
QString BadExpression(const QString& owner, const QString& expression, const QString& reason);
QString EvaluationFailed(const QString& owner, const QString& expression, const QString& reason);
QString UnsupportedObject(const QString& name, const QString& className);
QString UnsupportedBand(const QString& name, const QString& className);
QString UnplacedBand(const QString& name);
QString ChildCycle(const QString& name, const QString& child);
QString UnterminatedBracket(const QString& owner, const QString& rest);
QString BadPaperSize(const QString& page, double widthMm, double heightMm);
QString EndlessDataSet(const QString& dataSetName, int rows);
QString BandTooTall(const QString& name);
QString PageLimit(int pages);
QString NoPages();
QString PreparedUnreadable(const QString& path, const QString& reason);
QString NotAPreparedReport(const QString& path);
QString PreparedFromLaterVersion(const QString& path);
QString PreparedDamaged(const QString& path);

} // namespace EngineText
