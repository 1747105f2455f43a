/*
 * Reads template XML into a TReportTemplate and writes it back out. ReadTemplate repairs the
 * encoding and checks the root. ReadChildren then builds the element tree recursively and takes
 * root-level Datasets and Variables lists into the model; afterwards a PropData hex attribute on
 * the root is decoded into those same lists. Copies of the lists are saved as originals.
 * WriteTemplate walks the tree with WriteElement and, depending on ListForm, writes the lists as
 * child elements or rebuilds PropData through PropDataText, which reuses the file's text when no
 * list changed.
 */
#include "reports/engine/template_io.h"

#include "model/datetime.h"
#include "reports/engine/engine_texts.h"
#include "reports/engine/prop_data.h"
#include "reports/engine/template_codec.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

const QString kPropData = QStringLiteral("PropData");

// Attributes are kept in document order with their qualified names, so a save writes them back in
// the same order.
TTemplateListItem ItemFromAttributes(const QXmlStreamAttributes& attrs)
{
    TTemplateListItem item;
    for (const auto& a : attrs)
        item.Attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
    return item;
}

// Name and Value go to their own fields; every other attribute is kept in Extra so it survives a
// save.
TReportVariable VariableFromItem(const TTemplateListItem& item)
{
    TReportVariable v;
    for (const auto& [name, value] : item.Attributes) {
        if (name == QLatin1String("Name"))
            v.Name = value;
        else if (name == QLatin1String("Value"))
            v.Value = value;
        else
            v.Extra.emplace_back(name, value);
    }
    return v;
}

// Name comes first, Value only when the value is not null, then the extras in read order; an empty
// string value still writes Value="".
TAttributeList VariableAttributes(const TReportVariable& v)
{
    TAttributeList attrs{{QStringLiteral("Name"), v.Name}};
    if (!v.Value.isNull())
        attrs.emplace_back(QStringLiteral("Value"), VariableValueText(v.Value));
    attrs.insert(attrs.end(), v.Extra.begin(), v.Extra.end());
    return attrs;
}

// Reads the children of the current element (the reader stands on its start tag).
// Templates nest page, band, object and a few property elements; far deeper nesting is
// no template and would only exhaust the stack.
constexpr int kMaxDepth = 64;

// Each call reads events up to the end tag of parent, so on return the reader stands on that end
// tag or on an error. isRoot is true only for the first call, so Datasets or Variables elements
// deeper down stay ordinary elements.
void ReadChildren(QXmlStreamReader& xml, TTemplateElement& parent, TReportTemplate* report, bool isRoot, int depth = 1)
{
    // raiseError stops the reader, and the hasError checks in the callers then unwind the whole
    // recursion.
    if (depth > kMaxDepth) {
        xml.raiseError(QStringLiteral("слишком глубокая вложенность элементов"));
        return;
    }
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isEndElement())
            return;
        // Non-whitespace text is added to the parent's Text piece by piece; whitespace between
        // elements is dropped.
        if (xml.isCharacters() && !xml.isWhitespace()) {
            parent.Text += xml.text();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        // Root-level lists go into the model rather than into the tree, and reading either one
        // marks the template as using the element list form.
        if (isRoot && report && (name == QLatin1String("Datasets") || name == QLatin1String("Variables"))) {
            report->ListForm = TListForm::Elements;
            const bool dataSets = name == QLatin1String("Datasets");
            // Each child element is one entry made from its attributes; skipCurrentElement drops
            // anything nested inside it.
            while (xml.readNextStartElement()) {
                const TTemplateListItem item = ItemFromAttributes(xml.attributes());
                if (dataSets)
                    report->DataSetList.push_back(item);
                else
                    report->Variables.Items.push_back(VariableFromItem(item));
                xml.skipCurrentElement();
            }
            continue;
        }
        // The element's subclass follows its class name, and attributes go through SetAttr, so a
        // repeated name keeps a single entry.
        auto child = CreateTemplateElement(name);
        for (const auto& a : xml.attributes())
            child->SetAttr(a.qualifiedName().toString(), a.value().toString());
        TTemplateElement* raw = parent.Insert(std::move(child));
        ReadChildren(xml, *raw, report, false, depth + 1);
        // Stops at the first error, so no further events are read.
        if (xml.hasError())
            return;
    }
}

// propData is non-null only for the root, whose PropData attribute it replaces; empty text drops
// the attribute.
void WriteElement(QByteArray& out, const TTemplateElement& e, int depth, const TReportTemplate& report,
                  const QString* propData)
{
    const QByteArray indent(depth * 2, ' ');
    out += indent + '<' + e.ClassName().toUtf8();
    bool propWritten = false;
    for (const auto& [name, value] : e.Attributes()) {
        QString v = value;
        // A replaced PropData keeps its place among the attributes; when the root has none,
        // non-empty text is added after the others.
        if (propData && name == kPropData) {
            v = *propData;
            propWritten = true;
            if (v.isEmpty())
                continue;
        }
        out += ' ' + name.toUtf8() + "=\"" + EscapeTemplateAttribute(v).toUtf8() + '"';
    }
    if (propData && !propWritten && !propData->isEmpty())
        out += ' ' + kPropData.toUtf8() + "=\"" + propData->toUtf8() + '"';

    // Element-form lists are written only at the root and only when some list has entries; both
    // list elements are then written, even an empty one, ahead of the children.
    const bool lists = depth == 0 && report.ListForm == TListForm::Elements &&
                       (!report.DataSetList.empty() || !report.Variables.Items.empty());
    // An element with no children, no text and no lists becomes self-closing.
    if (e.Children().empty() && e.Text.isEmpty() && !lists) {
        out += "/>\n";
        return;
    }
    out += ">";
    if (!e.Text.isEmpty())
        out += EscapeTemplateAttribute(e.Text).toUtf8();
    out += "\n";
    if (lists) {
        const QByteArray inner(2, ' ');
        out += inner + "<Datasets>\n";
        for (const auto& item : report.DataSetList)
            out += inner + "  <item" + AttributeText(item.Attributes).toUtf8() + "/>\n";
        out += inner + "</Datasets>\n";
        out += inner + "<Variables>\n";
        for (const auto& v : report.Variables.Items)
            out += inner + "  <item" + AttributeText(VariableAttributes(v)).toUtf8() + "/>\n";
        out += inner + "</Variables>\n";
    }
    for (const auto& k : e.Children())
        WriteElement(out, *k, depth + 1, report, nullptr);
    out += indent + "</" + e.ClassName().toUtf8() + ">\n";
}

// The PropData attribute text for the current lists.
QString PropDataText(const TReportTemplate& report)
{
    // Comparing against the originals saved at read time tells whether any list was edited.
    const bool unchanged = report.DataSetList == report.OriginalDataSetList &&
                           report.Variables == report.OriginalVariables;
    const QString original = report.Root().Attr(kPropData);
    // With unchanged lists the file's own text is returned, so an unedited template saves the same
    // PropData.
    if (unchanged && (!report.OriginalPropData.isEmpty() || !original.isEmpty()))
        return original;   // also keeps a stream we could not decode
    TPropData data;
    // Decoding the original keeps its other pairs in the rebuilt stream.
    if (!report.OriginalPropData.isEmpty())
        DecodePropData(report.OriginalPropData, &data, nullptr);
    // With no lists and nothing else to keep, the empty text makes WriteElement omit the
    // attribute.
    if (report.DataSetList.empty() && report.Variables.Items.empty() && data.Pairs.empty())
        return QString();
    // Returns the pair of that name, or inserts a new one before the first Style pair (and, for
    // Datasets, before Variables), else at the end; pairs Variables, Style become Datasets,
    // Variables, Style.
    const auto ensure = [&data](const QString& name) -> TPropPair& {
        if (TPropPair* p = data.Find(name))
            return *p;
        // New lists go before the styles, where the format keeps them.
        auto at = data.Pairs.end();
        for (auto it = data.Pairs.begin(); it != data.Pairs.end(); ++it)
            if (it->Name == QLatin1String("Style") ||
                (name == QLatin1String("Datasets") && it->Name == QLatin1String("Variables"))) {
                at = it;
                break;
            }
        TPropPair p;
        p.Name = name;
        return *data.Pairs.insert(at, std::move(p));
    };
    TPropPair& sets = ensure(QStringLiteral("Datasets"));
    // Decoded marks the pair to be encoded from Items, whose old content is replaced with the
    // current list.
    sets.Decoded = true;
    sets.Items.clear();
    for (const auto& item : report.DataSetList)
        sets.Items.push_back(item.Attributes);
    TPropPair& vars = ensure(QStringLiteral("Variables"));
    vars.Decoded = true;
    vars.Items.clear();
    for (const auto& v : report.Variables.Items)
        vars.Items.push_back(VariableAttributes(v));
    // Written as upper-case hex, a form the reader's pattern accepts.
    return QString::fromLatin1(EncodePropData(data).toHex().toUpper());
}

} // namespace

QString VariableValueText(const QVariant& value)
{
    switch (value.typeId()) {
    // Strings are returned as they are because they already hold an expression text; all other
    // types become literals.
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::SChar:
        return QString::number(value.toLongLong());
    // 15 significant digits for double and 7 for float print values such as 0.1 as "0.1".
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Float: return QString::number(double(value.toFloat()), 'g', 7);
    // Dates and date-times become quoted literals in day.month.year order.
    case QMetaType::QDate: return QStringLiteral("'%1'").arg(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
    case QMetaType::QDateTime:
        return QStringLiteral("'%1'").arg(value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    // Any other type is quoted with its apostrophes doubled, so it's becomes 'it''s'.
    default: {
        QString s = value.toString();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

TTemplateReadResult ReadTemplate(const QByteArray& input)
{
    // The result holds either an error and no template, or a template with warnings; a repaired
    // encoding and PropData problems give warnings only.
    TTemplateReadResult result;
    bool repaired = false;
    const QByteArray bytes = RepairTemplateEncoding(input, &repaired);
    if (repaired)
        result.Warnings << EngineText::EncodingRepaired();

    QXmlStreamReader xml(bytes);
    // The first start element must exist and be the report root; otherwise the error gives the
    // reader's position.
    if (!xml.readNextStartElement()) {
        result.Error = EngineText::NotXml(xml.lineNumber(), xml.columnNumber(),
                                          EngineText::XmlErrorReason(xml));
        return result;
    }
    if (xml.name() != QLatin1String("TfrxReport")) {
        result.Error = EngineText::NotATemplate(xml.name().toString());
        return result;
    }
    auto root = CreateTemplateElement(QStringLiteral("TfrxReport"));
    for (const auto& a : xml.attributes())
        root->SetAttr(a.qualifiedName().toString(), a.value().toString());
    auto report = std::make_unique<TReportTemplate>(std::move(root));
    // Passing the report lets ReadChildren fill its lists from root-level elements.
    ReadChildren(xml, report->Root(), report.get(), true);
    // Anything after the root but whitespace and comments is an error too.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // An error from the children or from content after the root discards the whole template.
    if (xml.hasError()) {
        result.Error = EngineText::NotXml(xml.lineNumber(), xml.columnNumber(), EngineText::XmlErrorReason(xml));
        return result;
    }

    const QString hex = report->Root().Attr(kPropData);
    if (!hex.isEmpty()) {
        // The pattern allows only pairs of hex digits, so text that fromHex would read in part
        // gives a warning instead.
        static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        TPropData data;
        QString why;
        const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
        if (!hexOnly.match(hex).hasMatch())
            why = QStringLiteral("не шестнадцатеричные данные");
        else if (DecodePropData(raw, &data, &why)) {
            // Only a stream that decodes switches to the PropData form and keeps its raw bytes;
            // pairs that did not decode are skipped here but stay in OriginalPropData for the
            // writer.
            report->ListForm = TListForm::PropData;
            report->OriginalPropData = raw;
            for (const TPropPair& p : data.Pairs) {
                if (!p.Decoded)
                    continue;
                for (const TAttributeList& attrs : p.Items) {
                    const TTemplateListItem item{attrs};
                    if (p.Name == QLatin1String("Datasets"))
                        report->DataSetList.push_back(item);
                    else
                        report->Variables.Items.push_back(VariableFromItem(item));
                }
            }
        }
        // A bad stream is a warning: the template still loads and keeps its PropData attribute in
        // the tree.
        if (!why.isEmpty())
            result.Warnings << EngineText::BadPropData(why);
    } else if (report->ListForm != TListForm::Elements) {
        // A template with lists in neither form gets the PropData form, so lists added later are
        // saved in the attribute.
        report->ListForm = TListForm::PropData;
    }
    // PropDataText compares against these copies to decide whether to keep the file's text.
    report->OriginalDataSetList = report->DataSetList;
    report->OriginalVariables = report->Variables;

    // Dialog pages stay in the tree, and each one is reported by name.
    for (const TTemplateElement* e : report->AllElements())
        if (e->ClassName() == QLatin1String("TfrxDialogPage"))
            result.Warnings << EngineText::DialogPageIgnored(e->Name());
    if (report->ContainsScript())
        result.Warnings << EngineText::ScriptNotRun();
    result.Template = std::move(report);
    return result;
}

TTemplateReadResult ReadTemplateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TTemplateReadResult r;
        r.Error = EngineText::FileUnreadable(path, EngineText::FileErrorReason(file));
        return r;
    }
    // Content errors get the path added, the same as open failures.
    TTemplateReadResult r = ReadTemplate(file.readAll());
    if (!r.Error.isEmpty())
        r.Error = EngineText::FileUnreadable(path, r.Error);
    return r;
}

QByteArray WriteTemplate(const TReportTemplate& report)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    // In the PropData form the attribute is rebuilt from the lists; in the element form the file's
    // attribute text, if any, passes through unchanged.
    const QString propData = report.ListForm == TListForm::PropData ? PropDataText(report)
                                                                     : report.Root().Attr(kPropData);
    WriteElement(out, report.Root(), 0, report, &propData);
    return out;
}

bool SaveTemplateFile(TReportTemplate& report, const QString& path, QString* error)
{
    // Dates are stored as a day count in the template number form. The creation date is filled
    // only when empty, the change date always, and both are set on the model before writing, so
    // they remain even when the save fails.
    const QString now = FormatTemplateNumber(NowDayCount());
    if (report.Root().Attr(u"ReportOptions.CreateDate").isEmpty())
        report.Root().SetAttr(QStringLiteral("ReportOptions.CreateDate"), now);
    report.Root().SetAttr(QStringLiteral("ReportOptions.LastChange"), now);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and commit replaces the target only after a full
    // write; any failed step gives the file's reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteTemplate(report)) < 0 || !file.commit()) {
        if (error)
            *error = EngineText::FileUnwritable(path, EngineText::FileErrorReason(file, true));
        return false;
    }
    return true;
}
