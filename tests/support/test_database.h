#pragma once
// A fresh embedded database for one test: a new file made from the program's schema in a
// temporary folder, opened by a database connection. The file goes with the folder.

#include "db/database.h"
#include "db/database_file.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

// Qt SQL loads its drivers only under an application object; a test binary without one
// gets a core application here.
inline void EnsureApplicationObject()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pelicor-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class TTestDatabase
{
public:
    TTestDatabase()
    {
        // One database is made from the schema per test binary; each test gets a copy of it.
        static TTestFolder templateFolder;
        static QString error;
        static const bool templateMade =
            CreateDatabaseFile(templateFolder.File(QStringLiteral("template.fdb")), QString(), &error);
        EXPECT_TRUE(templateMade) << error.toStdString();
        Created = templateMade && QFile::copy(templateFolder.File(QStringLiteral("template.fdb")), Path()) &&
                  QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(Created);
        Opened = Created && Connection.OpenDatabase(Path());
        EXPECT_TRUE(Opened) << Connection.LastError().toStdString();
    }
    QString Path() const { return Folder.File(QStringLiteral("test.fdb")); }
    bool Ready() const { return Created && Opened; }
    TDatabase& Db() { return Connection; }

private:
    [[maybe_unused]] bool HasApplication = (EnsureApplicationObject(), true);   // before the connection is made
    TTestFolder Folder;
    bool Created = false;
    bool Opened = false;
    TDatabase Connection;
};

// A test fixture over a fresh database.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Database.Ready()); }
    TDatabase& Db() { return Database.Db(); }
    // Rows of a table that satisfy a condition on bound values, counted by the database.
    int CountRows(const QString& table, const QString& condition = QStringLiteral("1=1"), const TSqlParams& params = {})
    {
        const auto count = Db().SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), params);
        return count ? count->toInt() : -1;
    }

    TTestDatabase Database;
};
