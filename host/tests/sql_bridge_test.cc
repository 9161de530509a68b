// The SQL bridge's commands as the interface calls them: arguments in, JSON or error text out,
// against real SQLite files in a temporary data folder.
#include <gtest/gtest.h>

#include <fstream>

#include "core/sql/sql_texts.h"
#include "sql_fixture.h"

namespace kithra {
namespace {

using sql::Command;
using testing::args;
using testing::BridgeFixture;
using testing::fs::exists;

// The handle most tests use. The part after "sqlite:" is a file name inside the data folder.
constexpr const char* kDb = "sqlite:kithra.db";

// GoogleTest builds a new object for each test, so each starts with its own bridge and without
// databases loaded by another. The short calls such as load, execute and select come from
// BridgeFixture and return the answer, or the fault behind "error: ".
class SqlBridgeTest : public ::testing::Test, public BridgeFixture {};

TEST_F(SqlBridgeTest, LoadCreatesTheFolderWithItsParentsAndANewFileInWalMode) {
  // The parent of the app's folder must be missing too, otherwise the test would not show that
  // load creates the whole chain.
  ASSERT_FALSE(exists(data_home));
  EXPECT_EQ(load(kDb), R"("sqlite:kithra.db")");
  ASSERT_TRUE(exists(folder / "kithra.db"));
  // The file is in WAL mode by its header (bytes 18 and 19 are 2), with its side files in use.
  std::ifstream file(folder / "kithra.db", std::ios::binary);
  // Twenty bytes reach just far enough to include the two version bytes at 18 and 19.
  char header[20] = {};
  file.read(header, sizeof header);
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
  EXPECT_EQ(select(kDb, "PRAGMA journal_mode"), R"([{"journal_mode":"wal"}])");
  // A write goes through the log first, so after it the -wal and -shm files must exist while the
  // pool is open.
  EXPECT_EQ(execute(kDb, "CREATE TABLE t (x)"), "[0,0]");
  EXPECT_TRUE(exists(folder / "kithra.db-wal"));
  EXPECT_TRUE(exists(folder / "kithra.db-shm"));
}

TEST_F(SqlBridgeTest, LoadLeavesAnExistingFileInItsJournalMode) {
  testing::fs::create_directories(folder);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "old.db").c_str(), &raw), SQLITE_OK);
  // Opening alone writes no database. Creating a table makes this an existing file with SQLite's
  // default rollback journal, which reports itself as "delete".
  sqlite3_exec(raw, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_EQ(load("sqlite:old.db"), R"("sqlite:old.db")");
  // WAL is set on new files alone; an existing one keeps the mode stored in it.
  EXPECT_EQ(select("sqlite:old.db", "PRAGMA journal_mode"), R"([{"journal_mode":"delete"}])");
}

TEST_F(SqlBridgeTest, AnAbsolutePathReplacesTheDataFolder) {
  const auto file = temp.path() / "elsewhere.db";
  const std::string db = "sqlite:" + file.string();
  EXPECT_EQ(load(db), "\"" + db + "\"");
  EXPECT_TRUE(exists(file));
  // Shows that the absolute path was not also tried below the data folder.
  EXPECT_FALSE(exists(folder / "elsewhere.db"));
}

TEST_F(SqlBridgeTest, LoadRefusesOtherConnectionStringsAndOpensNothing) {
  // The prefix has to be "sqlite:" in lower case; a bare file name and an empty text are refused
  // as well, and the error repeats the text as given.
  for (const char* db : {"kithra.db", "postgres:kithra.db", "mysql://localhost/db", "SQLITE:kithra.db", ""}) {
    EXPECT_EQ(load(db), std::string("error: invalid connection url: ") + db);
  }
  // The connection text is checked before the folder is made, so a refused load leaves no trace on
  // disk.
  EXPECT_FALSE(exists(data_home));
}

TEST_F(SqlBridgeTest, LoadFaultsWithoutTextOfTheirOwnStillAnswer) {
  // A plain file used below as if it were a folder, so that creating a folder inside it must fail.
  std::ofstream(temp.path() / "plain-file") << "x";
  // Each case brings its own environment and so needs its own bridge. Just the start of the answer
  // is compared because the system's own reason follows after the colon, in words that can differ.
  // With "sqlite:" the name is empty and the path is the data folder itself.
  struct Case {
    std::map<std::string, std::string> env;
    const char* db;
    std::string expected_prefix;
  } cases[] = {
      {{}, kDb, "error: no home folder: set HOME or XDG_DATA_HOME"},
      {{{"XDG_DATA_HOME", (temp.path() / "plain-file" / "sub").string()}},
       kDb,
       "error: cannot create the data folder " + (temp.path() / "plain-file" / "sub" / "com.brenmoor.kithra").string() +
           ": "},
      {{{"XDG_DATA_HOME", (temp.path() / "bad\xff").string()}},
       kDb,
       "error: the database path for sqlite:kithra.db is not valid text"},
      // A folder is not a database file.
      {{{"XDG_DATA_HOME", data_home.string()}},
       "sqlite:",
       "error: error returned from database: unable to open database file"},
  };
  for (const auto& c : cases) {
    sql::SqlBridge bridge(testing::env_of(c.env));
    auto answer = testing::shown(bridge.call(Command::Load, args(c.db)));
    EXPECT_EQ(answer.substr(0, c.expected_prefix.size()), c.expected_prefix) << c.db;
  }
  // A NUL inside the name would silently open a shorter file name.
  sql::SqlBridge bridge(testing::env_of({{"XDG_DATA_HOME", data_home.string()}}));
  // The length is given because a string built from the literal alone would end at the NUL: 7
  // characters of "sqlite:", then a, the NUL and b.db make 13.
  const std::string with_nul("sqlite:a\0b.db", 13);
  EXPECT_EQ(testing::shown(bridge.call(Command::Load, args(with_nul))),
            "error: the database path for " + with_nul + " is not valid text");
  // "a" is the file a C-style path would have ended at, so its absence shows that the name was
  // refused and not cut.
  EXPECT_FALSE(exists(folder / "a"));
}

TEST_F(SqlBridgeTest, CommandsOnAHandleThatWasNeverLoadedFail) {
  EXPECT_EQ(execute(kDb, "SELECT 1"), "error: database sqlite:kithra.db not loaded");
  EXPECT_EQ(select(kDb, "SELECT 1"), "error: database sqlite:kithra.db not loaded");
  EXPECT_EQ(close(kDb), "error: database sqlite:kithra.db not loaded");
  // The handle is the text exactly as loaded.
  load(kDb);
  // Both texts lead to the same file, but the pools are found by the text and not by the path.
  EXPECT_EQ(select("sqlite:./kithra.db", "SELECT 1"), "error: database sqlite:./kithra.db not loaded");
}

TEST_F(SqlBridgeTest, ExecuteAnswersRowsChangedAndTheConnectionsLastInsertId) {
  load(kDb);
  // The cases run in order on one table and build on each other. Each answer is [rows changed,
  // last insert id]. Two inserts in one call add up: ids 10 and 11 give [2,11]. The table then
  // holds ids 1, 2, 10 and 11, so deleting those above 1 answers 3 and leaves the last id at 11.
  struct Case {
    const char* sql;
    const char* values;
    const char* expected;
  } cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)", "[]", "[0,0]"},
      {"UPDATE t SET name = 'x' WHERE id = 5", "[]", "[0,0]"},  // no insert yet on this connection
      {"INSERT INTO t (name) VALUES (?)", R"(["ann"])", "[1,1]"},
      {"INSERT INTO t (name) VALUES (?)", R"(["bob"])", "[1,2]"},
      {"UPDATE t SET name = 'x' WHERE id = 99", "[]", "[0,2]"},
      {"UPDATE t SET name = name || '!'", "[]", "[2,2]"},
      // Statements that change no rows answer 0, not the count of an earlier statement.
      {"CREATE TABLE u (x)", "[]", "[0,2]"},
      {"SELECT * FROM t", "[]", "[0,2]"},
      {"INSERT INTO t (id, name) VALUES (10, 'c'); INSERT INTO t (name) VALUES ('d')", "[]", "[2,11]"},
      {"DELETE FROM t WHERE id > ?", "[1]", "[3,11]"},
  };
  for (const auto& c : cases) EXPECT_EQ(execute(kDb, c.sql, c.values), c.expected) << c.sql;
}

TEST_F(SqlBridgeTest, SelectAnswersRowObjectsInColumnOrder) {
  load(kDb);
  execute(kDb, "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, strength INTEGER)");
  // These cases share one table as well: the INSERT sent through select answers no rows but takes
  // effect, and the next case reads Ann and Bo. With several statements the rows of each follow
  // one another in a single list.
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT COUNT(*) as n FROM people", R"([{"n":0}])"},
      {"SELECT * FROM people", "[]"},
      {"INSERT INTO people (name, strength) VALUES ('Ann', 80), ('Bo', 20)", "[]"},
      {"SELECT name, id, strength AS s FROM people ORDER BY id",
       R"([{"name":"Ann","id":1,"s":80},{"name":"Bo","id":2,"s":20}])"},
      // A name that repeats keeps its first place and takes the later value.
      {"SELECT 1 AS a, 2 AS b, 3 AS a", R"([{"a":3,"b":2}])"},
      {"SELECT p.id, q.id FROM people p JOIN people q ON q.id = p.id + 1", R"([{"id":2}])"},
      {"SELECT 1 AS x; SELECT 2 AS y", R"([{"x":1},{"y":2}])"},
      {"SELECT 1 AS x; -- a comment only\n  ", R"([{"x":1}])"},
      {"", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(select(kDb, c.sql), c.expected) << c.sql;
}

// The same rows as tables: the names once per statement that returned rows, then the values.
TEST_F(SqlBridgeTest, SelectCanAnswerRowsAsTables) {
  load(kDb);
  execute(kDb, "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, strength INTEGER)");
  // Bo's NULL shows that a missing value still fills its place in a row, where position is what
  // ties a value to its column.
  execute(kDb, "INSERT INTO people (name, strength) VALUES ('Ann', 80), ('Bo', NULL)");
  // A statement without rows adds no table, so of the three statements in one case just the first
  // and last appear. A repeated name is merged as in row objects: 1 AS a, 2 AS b, 3 AS a gives the
  // columns a and b with the row [3,2].
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT COUNT(*) as n FROM people", R"([{"columns":["n"],"rows":[[2]]}])"},
      {"SELECT * FROM people WHERE id > 9", "[]"},
      {"SELECT name, id, strength AS s FROM people ORDER BY id",
       R"([{"columns":["name","id","s"],"rows":[["Ann",1,80],["Bo",2,null]]}])"},
      {"SELECT 1 AS a, 2 AS b, 3 AS a", R"([{"columns":["a","b"],"rows":[[3,2]]}])"},
      {"SELECT x'01ff' AS bytes", R"([{"columns":["bytes"],"rows":[[[1,255]]]}])"},
      {"SELECT 1 AS x; SELECT * FROM people WHERE id > 9; SELECT 2 AS y, 3 AS z",
       R"([{"columns":["x"],"rows":[[1]]},{"columns":["y","z"],"rows":[[2,3]]}])"},
      {"", "[]"},
      {"SELECT * FROM nope", "error: error returned from database: no such table: nope"},
  };
  for (const auto& c : cases) EXPECT_EQ(select_tables(kDb, c.sql), c.expected) << c.sql;
}

TEST_F(SqlBridgeTest, ArgumentsAreBoundByTheirJsonType) {
  load(kDb);
  // The column types matter because SQLite converts on storing. A 3 arrives as the double 3.0: the
  // TEXT column keeps it as "3.0", the INTEGER column turns it into 3 but leaves 3.5 a real, and
  // the BLOB column stores it unchanged.
  execute(kDb, "CREATE TABLE v (t TEXT, i INTEGER, r REAL, b BLOB)");
  // Each value goes into each column; typeof() shows what SQLite stored.
  struct Case {
    const char* value;
    const char* column;
    const char* expected;
  } cases[] = {
      {"3", "t", R"([{"v":"3.0","k":"text"}])"},
      {"1.5", "t", R"([{"v":"1.5","k":"text"}])"},
      {"true", "t", R"([{"v":"true","k":"text"}])"},
      {"false", "t", R"([{"v":"false","k":"text"}])"},
      {"[1,2]", "t", R"([{"v":"[1,2]","k":"text"}])"},
      {R"({"a": [1, "x"], "b": null})", "t", R"([{"v":"{\"a\":[1,\"x\"],\"b\":null}","k":"text"}])"},
      {R"("héllo \"q\"")", "t", R"([{"v":"héllo \"q\"","k":"text"}])"},
      {"null", "t", R"([{"v":null,"k":"null"}])"},
      {"3", "i", R"([{"v":3,"k":"integer"}])"},
      {"3.5", "i", R"([{"v":3.5,"k":"real"}])"},
      {"true", "i", R"([{"v":"true","k":"text"}])"},
      // Numbers travel as doubles: past 2^53 the integer is cut on the way in.
      {"9007199254740993", "i", R"([{"v":9007199254740992,"k":"integer"}])"},
      {"3", "r", R"([{"v":3.0,"k":"real"}])"},
      {"0.1", "r", R"([{"v":0.1,"k":"real"}])"},
      {"1e300", "r", R"([{"v":1e300,"k":"real"}])"},
      {"3", "b", R"([{"v":3.0,"k":"real"}])"},
      {R"("x")", "b", R"([{"v":"x","k":"text"}])"},
      // Zero is zero whatever its exponent (the parser once read these as leftover bits).
      {"0e300", "r", R"([{"v":0.0,"k":"real"}])"},
      {"-0.00E-30", "t", R"([{"v":"0.0","k":"text"}])"},
      {"0e400", "i", R"([{"v":0,"k":"integer"}])"},
      {"0.00000000000000000000000000000", "r", R"([{"v":0.0,"k":"real"}])"},
      // Below the smallest double is zero too (the parser read past its tables on these).
      {"0.000000000000000000000000000000000000002E-324", "r", R"([{"v":0.0,"k":"real"}])"},
      {"1e-400", "r", R"([{"v":0.0,"k":"real"}])"},
      {"5e-324", "r", R"([{"v":5e-324,"k":"real"}])"},
      // Twenty digits of 2^64 - 1 and one that rounds up overflowed the parser's significand.
      {"184467440737095516155", "r", R"([{"v":184467440737095500000.0,"k":"real"}])"},
      {"-0.00184467440737095516159e-3", "r", R"([{"v":-0.0000018446744073709553,"k":"real"}])"},
  };
  for (const auto& c : cases) {
    const std::string col = c.column;
    // Leaves one row at most, so the select below sees this case's value alone.
    execute(kDb, "DELETE FROM v");
    // A column name cannot be a bound argument, so it is joined into the SQL. Of the answer just
    // the count of one changed row is checked, before the stored value is read back.
    ASSERT_EQ(execute(kDb, "INSERT INTO v (" + col + ") VALUES (?)", std::string("[") + c.value + "]").substr(0, 3),
              "[1,");
    EXPECT_EQ(select(kDb, "SELECT " + col + " AS v, typeof(" + col + ") AS k FROM v"), c.expected)
        << c.value << " into " << col;
  }
}

TEST_F(SqlBridgeTest, StoredValuesAreReadByTheirStorageClass) {
  load(kDb);
  execute(kDb, "CREATE TABLE d (flag BOOLEAN, day DATE, n NUMERIC, b BLOB)");
  // The bound true is the text "true". SQLite finds no number in it, so it stays text even in the
  // BOOLEAN column.
  execute(kDb, "INSERT INTO d VALUES (?, ?, ?, ?)", R"([true, "2024-05-01", null, null])");
  // Here the values are SQL literals: 1 stays an integer, and the NUMERIC column turns the text
  // '12' into the number 12.
  execute(kDb, "INSERT INTO d VALUES (1, '2024-05-02', '12', x'00ff10')");
  // Integers come out with all their digits, so 9007199254740993 survives here although it would
  // not as an argument. Reals keep a decimal point, which tells 3.0 from 3. Infinity has no form
  // in JSON and becomes null, and a blob becomes an array of its bytes.
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELECT NULL AS v", R"([{"v":null}])"},
      {"SELECT 9007199254740993 AS v", R"([{"v":9007199254740993}])"},
      {"SELECT -9223372036854775808 AS v", R"([{"v":-9223372036854775808}])"},
      {"SELECT 1.5 AS v, 3.0 AS w", R"([{"v":1.5,"w":3.0}])"},
      {"SELECT 1e999 AS v, -1e999 AS w", R"([{"v":null,"w":null}])"},
      {"SELECT x'00ff10' AS v, x'' AS w", R"([{"v":[0,255,16],"w":[]}])"},
      {"SELECT 'a\"b\\c' || char(10) AS v", R"([{"v":"a\"b\\c\n"}])"},
      {"SELECT '雅' AS v", R"([{"v":"雅"}])"},
      // Declared types play no part: booleans come back as they were stored.
      {"SELECT * FROM d", R"([{"flag":"true","day":"2024-05-01","n":null,"b":null},)"
                          R"({"flag":1,"day":"2024-05-02","n":12,"b":[0,255,16]}])"},
      {"SELECT CAST(x'ff' AS TEXT) AS v", "error: column v holds text that is not valid UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(select(kDb, c.sql), c.expected) << c.sql;
}

TEST_F(SqlBridgeTest, PlaceholdersTakeTheirArguments) {
  load(kDb);
  // Numbered placeholders count from 1, so ?2 and $2 take the second argument, and a number used
  // twice takes the same one twice. $0 and a number far too large match no argument and read as
  // NULL. A $ followed by anything but digits counts as a name and is refused, as $x1 shows.
  struct Case {
    const char* sql;
    const char* values;
    const char* expected;
  } cases[] = {
      {"SELECT ? AS a, ? AS b", R"([1, "x"])", R"([{"a":1.0,"b":"x"}])"},
      {"SELECT ?2 AS a, ?1 AS b", "[1, 2]", R"([{"a":2.0,"b":1.0}])"},
      {"SELECT $2 AS a, $1 AS b", "[1, 2]", R"([{"a":2.0,"b":1.0}])"},
      {"SELECT $1 AS a, $1 AS b, ?3 AS c", "[7, 8, 9]", R"([{"a":7.0,"b":7.0,"c":9.0}])"},
      // Missing arguments stay NULL, extra ones are ignored.
      {"SELECT ? AS a, ? AS b, ? AS c", "[1]", R"([{"a":1.0,"b":null,"c":null}])"},
      {"SELECT ? AS a", "[1, 2, 3]", R"([{"a":1.0}])"},
      {"SELECT ? AS a", "[]", R"([{"a":null}])"},
      {"SELECT $0 AS a, $99999999999999999999 AS b", "[1]", R"([{"a":null,"b":null}])"},
      // The same statement again, with fewer arguments: nothing of the last call is left bound.
      {"SELECT ? AS a, ? AS b", "[3]", R"([{"a":3.0,"b":null}])"},
      {"SELECT :name AS a", "[1]", "error: named placeholder :name is not supported: use ?, ?NNN or $NNN"},
      {"SELECT @name AS a", "[1]", "error: named placeholder @name is not supported: use ?, ?NNN or $NNN"},
      {"SELECT $name AS a", "[1]", "error: named placeholder $name is not supported: use ?, ?NNN or $NNN"},
      {"SELECT ?1 AS a, $x1 AS b", "[1]", "error: named placeholder $x1 is not supported: use ?, ?NNN or $NNN"},
  };
  for (const auto& c : cases) EXPECT_EQ(select(kDb, c.sql, c.values), c.expected) << c.sql << " " << c.values;
  // A refused statement runs nothing.
  execute(kDb, "CREATE TABLE t (x)");
  // The first 24 characters are exactly "error: named placeholder", which tells this refusal from
  // an error raised by SQLite.
  EXPECT_EQ(execute(kDb, "INSERT INTO t VALUES (:x)", "[1]").substr(0, 24), "error: named placeholder");
  // A count of 0 shows that the insert was refused before it ran, and not carried out with NULL in
  // place of the argument.
  EXPECT_EQ(select(kDb, "SELECT COUNT(*) AS n FROM t"), R"([{"n":0}])");
}

TEST_F(SqlBridgeTest, SqliteErrorsCarrySqlitesMessageAndLeaveThePoolOpen) {
  load(kDb);
  execute(kDb, "CREATE TABLE t (id TEXT PRIMARY KEY)");
  // The row that the duplicate insert below collides with.
  execute(kDb, "INSERT INTO t VALUES ('a')");
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELEC 1", R"(error: error returned from database: near "SELEC": syntax error)"},
      {"SELECT * FROM nope", "error: error returned from database: no such table: nope"},
      {"INSERT INTO t VALUES ('a')", "error: error returned from database: UNIQUE constraint failed: t.id"},
      {"SELECT 1; SELEC 2", R"(error: error returned from database: near "SELEC": syntax error)"},
  };
  // Each statement goes through both commands, which have to report the same text. In "SELECT 1;
  // SELEC 2" the first statement is fine, but the call still answers with the error and no rows.
  for (const auto& c : cases) {
    EXPECT_EQ(execute(kDb, c.sql), c.expected) << c.sql;
    EXPECT_EQ(select(kDb, c.sql), c.expected) << c.sql;
  }
  // The pool still answers after the failures, and the table holds its one row.
  EXPECT_EQ(select(kDb, "SELECT id FROM t"), R"([{"id":"a"}])");
}

TEST_F(SqlBridgeTest, ATransactionEndsInTheCallThatBeginsIt) {
  load(kDb);
  // UNIQUE lets a case fail in the middle of a transaction by inserting 1 a second time.
  execute(kDb, "CREATE TABLE t (x UNIQUE)");
  const std::string left_open = "error: a transaction must end in the call that begins it; it was rolled back";
  // The first case stores 1 and 2 as rows 1 and 2. The next inserts 3 and then fails on 1, so the
  // 3 is undone too. A savepoint outside a transaction opens one, so its 4 is rolled back as well.
  // The last insert therefore becomes row 3 and answers [1,3].
  struct Case {
    const char* sql;
    std::string expected;
  } cases[] = {
      {"BEGIN; INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); COMMIT", "[2,2]"},
      // A failure inside leaves nothing of the transaction behind.
      {"BEGIN; INSERT INTO t VALUES (3); INSERT INTO t VALUES (1); COMMIT",
       "error: error returned from database: UNIQUE constraint failed: t.x"},
      {"BEGIN IMMEDIATE", left_open},
      {"SAVEPOINT s; INSERT INTO t VALUES (4)", left_open},
      {"INSERT INTO t VALUES (5)", "[1,3]"},
  };
  for (const auto& c : cases) EXPECT_EQ(execute(kDb, c.sql), c.expected) << c.sql;
  // The same rule holds for select: the row it had read is not returned, and the call answers with
  // the error.
  EXPECT_EQ(select(kDb, "BEGIN; SELECT COUNT(*) AS n FROM t"), left_open);
  EXPECT_EQ(select(kDb, "SELECT x FROM t ORDER BY x"), R"([{"x":1},{"x":2},{"x":5}])");
  // No connection kept a lock: another one writes at once.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "kithra.db").c_str(), &other), SQLITE_OK);
  // A new connection waits for no lock by default, so one left behind would make this fail at once
  // with a busy error.
  EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (6)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

TEST_F(SqlBridgeTest, ArgumentsOfTheWrongShapeAreNamedInTheError) {
  load(kDb);
  // The payloads are mostly written by hand because args builds well-formed ones; leaving out its
  // last argument gives the case of missing values. Close is the command whose `db` may be null,
  // hence its different wording. A text that is no JSON at all is reported against `db`. The NUL
  // is refused because SQLite would stop reading there and drop the rest without a word.
  struct Case {
    Command command;
    std::string payload;
    const char* expected;
  } cases[] = {
      {Command::Load, "{}", "invalid args `db` for command `load`: missing required key db"},
      {Command::Load, R"({"db": 5})", "invalid args `db` for command `load`: expected a string, found a number"},
      {Command::Load, "[1]",
       "invalid args `db` for command `load`: expected an object of named arguments, found an array"},
      {Command::Load, "{", "invalid args `db` for command `load`: Missing a name for object member. (at byte 1)"},
      {Command::Execute, args(kDb, "SELECT 1"),
       "invalid args `values` for command `execute`: missing required key values"},
      {Command::Execute, R"({"db":"sqlite:kithra.db","query":"SELECT 1","values":{}})",
       "invalid args `values` for command `execute`: expected an array, found an object"},
      {Command::Select, R"({"db":"sqlite:kithra.db","query":"SELECT 1","values":"[1]"})",
       "invalid args `values` for command `select`: expected an array, found a string"},
      {Command::Select, R"({"db":"sqlite:kithra.db","query":1,"values":[]})",
       "invalid args `query` for command `select`: expected a string, found a number"},
      {Command::Select, R"({"db":null,"query":"SELECT 1","values":[]})",
       "invalid args `db` for command `select`: expected a string, found null"},
      {Command::Close, R"({"db": true})",
       "invalid args `db` for command `close`: expected a string or null, found a boolean"},
      {Command::Execute, R"({"db":"sqlite:kithra.db","query":"SELECT 1;\u0000 DELETE FROM t","values":[]})",
       "invalid args `query` for command `execute`: the SQL text holds a NUL character"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::shown(bridge->call(c.command, c.payload)), std::string("error: ") + c.expected);
}

TEST_F(SqlBridgeTest, CloseKeepsTheEntrySoLaterCallsFailUntilTheNextLoad) {
  const std::string other = "sqlite:other.db";
  load(kDb);
  load(other);
  EXPECT_EQ(close(kDb), "true");
  // Closing a closed database succeeds again, unlike closing one that was not loaded, because its
  // entry is still there.
  EXPECT_EQ(close(kDb), "true");
  // The text differs from "not loaded", so a caller can tell a closed database from an unknown
  // handle.
  EXPECT_EQ(select(kDb, "SELECT 1"), "error: attempted to acquire a connection on a closed pool");
  EXPECT_EQ(execute(kDb, "SELECT 1"), "error: attempted to acquire a connection on a closed pool");
  // Closing one handle leaves the others working.
  EXPECT_EQ(select(other, "SELECT 1 AS x"), R"([{"x":1}])");
  // Without a handle (absent or null) every open database closes.
  EXPECT_EQ(load(kDb), R"("sqlite:kithra.db")");
  // A null handle closes both databases, the one loaded again just above and the one open since
  // the start.
  EXPECT_EQ(testing::shown(bridge->call(Command::Close, R"({"db":null})")), "true");
  EXPECT_EQ(select(kDb, "SELECT 1"), "error: attempted to acquire a connection on a closed pool");
  EXPECT_EQ(select(other, "SELECT 1"), "error: attempted to acquire a connection on a closed pool");
  // Both are closed by now, and closing without a handle still answers true.
  EXPECT_EQ(close(std::nullopt), "true");
  EXPECT_EQ(load(other), R"("sqlite:other.db")");
  EXPECT_EQ(select(other, "SELECT 2 AS x"), R"([{"x":2}])");
}

TEST_F(SqlBridgeTest, LoadingAgainReplacesThePoolAndKeepsTheData) {
  load(kDb);
  execute(kDb, "CREATE TABLE t (x)");
  execute(kDb, "INSERT INTO t VALUES (1)");
  // Loading a handle that is already open is no error; the rows written through the old pool are
  // found by the new one.
  EXPECT_EQ(load(kDb), R"("sqlite:kithra.db")");
  EXPECT_EQ(select(kDb, "SELECT x FROM t"), R"([{"x":1}])");
  // A failed load leaves the pool that was there.
  auto bad = folder / "dir.db";
  // A folder standing where the database file should be makes SQLite fail to open it.
  testing::fs::create_directories(bad);
  // 38 characters reach just to the first letter of SQLite's own message, so the rest of its
  // wording is left open.
  EXPECT_EQ(load("sqlite:dir.db").substr(0, 38), "error: error returned from database: u");
  EXPECT_EQ(select(kDb, "SELECT x FROM t"), R"([{"x":1}])");
}

TEST_F(SqlBridgeTest, PageSqlCannotReachPastItsDatabaseNorHandleRawPointers) {
  ASSERT_EQ(load(kDb), R"("sqlite:kithra.db")");
  ASSERT_EQ(execute(kDb, "CREATE TABLE t (x)"), "[0,0]");
  // Outside the data folder but inside the test's temporary folder.
  const auto outside = (temp.path() / "outside.db").string();
  // The function is matched whatever its letter case, while the error repeats the spelling used.
  // VACUUM INTO, which writes a second file, is denied, but plain VACUUM runs. Full-text tables
  // can still be created, although the function that handles their tokenizers is refused.
  struct Case {
    std::string sql;
    std::string answer;
  } cases[] = {
      {"SELECT fts3_tokenizer('simple')",
       "error: error returned from database: not authorized to use function: fts3_tokenizer"},
      {"SELECT FTS3_TOKENIZER('evil', x'4141414141414141')",
       "error: error returned from database: not authorized to use function: FTS3_TOKENIZER"},
      {"ATTACH '" + outside + "' AS o", "error: error returned from database: not authorized"},
      {"VACUUM INTO '" + outside + "'", "error: error returned from database: authorization denied"},
      {"DETACH main", "error: error returned from database: not authorized"},
      // The ordinary things still work.
      {"VACUUM", "[0,0]"},
      {"CREATE VIRTUAL TABLE f USING fts3(x)", "[0,0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(execute(kDb, c.sql), c.answer) << c.sql;
  // The error texts alone would not show whether a file had been created before the refusal.
  EXPECT_FALSE(exists(outside));
  // The handle still takes writes after the refusals.
  EXPECT_EQ(execute(kDb, "INSERT INTO t VALUES (1)"), "[1,1]");
}

}  // namespace
}  // namespace kithra
