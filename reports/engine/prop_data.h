#pragma once
// The binary property stream that older template files keep in the root attribute
// PropData (as uppercase hex): a sequence of (name, value) pairs in the Delphi stream
// encoding. The lists "Datasets" and "Variables" are decoded into entries; every other
// pair (designer icon position, styles, anything unknown) is kept as its raw bytes.

#include "reports/engine/template_model.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct TPropPair {
    QString Name;
    QByteArray RawValue;                 // the value as read, type byte included
    bool Decoded = false;                // Items holds the list (Datasets, Variables)
    std::vector<TAttributeList> Items;
};

struct TPropData {
    std::vector<TPropPair> Pairs;
    TPropPair* Find(QStringView name);
};

// Decodes the binary stream; false with a reason when it is cut short or malformed.
bool DecodePropData(const QByteArray& bytes, TPropData* out, QString* error);
// Encodes the pairs; decoded lists are written afresh (strings as 4-byte-length ANSI
// when plain ASCII, UTF-16 otherwise), the other pairs as they were read.
QByteArray EncodePropData(const TPropData& data);

// One list entry is kept in the stream as the attribute text of the element form,
// e.g. ` DataSet="ChannelsDS" DataSetName="Channels"`.
TAttributeList ParseAttributeText(const QString& text);
QString AttributeText(const TAttributeList& attributes);
