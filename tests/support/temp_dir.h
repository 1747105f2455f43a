#pragma once
// A temporary folder for one test, removed afterwards.

#include <QTemporaryDir>
#include <QString>

class TTestFolder
{
public:
    TTestFolder() { Dir.setAutoRemove(true); }
    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }

private:
    QTemporaryDir Dir;
};
