#include "support/test_database.h"
#include <QElapsedTimer>
TEST(T, Commit) {
  TTestDatabase d; ASSERT_TRUE(d.Ready()); if (getenv("ASYNC")) { d.Db().CloseDatabase(); system(("FIREBIRD_LOCK=/tmp/fbx/lock gfix -write async -user SYSDBA " + d.Path().toStdString()).c_str()); d.Db().OpenDatabase(d.Path()); }
  QElapsedTimer t; t.start();
  for (int i=0;i<200;++i) d.Db().Execute("INSERT INTO Measure_Table (Chan_ID, FValue) VALUES (:C, :V)", {{"C",1},{"V",1.0}});
  printf("200 groups: %lld ms\n", t.elapsed()); t.restart();
  d.Db().RunGroup([&](TStatementGroup& g){ for (int i=0;i<200;++i) g.Exec("INSERT INTO Measure_Table (Chan_ID, FValue) VALUES (:C, :V)", {{"C",1},{"V",1.0}}); return true;});
  printf("200 in one: %lld ms\n", t.elapsed()); t.restart();
  for (int i=0;i<200;++i) d.Db().SelectValue("SELECT COUNT(*) FROM Measure_Table WHERE Chan_ID=:C", {{"C",1}});
  printf("200 select groups: %lld ms\n", t.elapsed());
}
