// The SQL bridge's own cost, without any transport: each measure runs the bridge command next
// to the plainest SQLite C code doing the same work, in the same process and run.
//
//   bridge.insert_one       a prepared single-row INSERT: `execute` vs bind, step, reset
//   bridge.select_10k_json  10,000 rows of the contact shape to JSON text: `select` vs stepping
//                           the rows and writing the same JSON with RapidJSON directly
//
// usage: bridge_bench [--results FILE] [Google Benchmark flags]
// Each comparison runs as its own group, its two sides' repetitions interleaved; the medians are
// compared. Both sides run under the allocator settings of Kithra's own programs: without them a
// multi-megabyte answer landed on fresh pages in some runs and not in others, and one run's ratio
// could be nearly three times the next one's. (Inserts from one connection disturb the other connections' page caches,
// so the inserts do not run among the selects.) With --results the ratios are merged into FILE (entries of the same
// name replaced, others kept). A --benchmark_filter replaces the groups.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/allocator.h"
#include "core/sql/sql_bridge.h"

namespace {

namespace fs = std::filesystem;
using kithra::sql::Command;
using kithra::sql::SqlBridge;

// The local contacts table as the local store creates it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS contacts (id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, "
    "industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, "
    "preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, "
    "category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, "
    "synced INTEGER DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS interactions (id INTEGER PRIMARY KEY, contact_id TEXT, at TEXT, note TEXT, "
    "strength INTEGER)";
// What the local store reads for one user: the 22 contact columns.
constexpr const char* kSelect =
    "SELECT id,user_id,name,role,company,industry,city,phone,email,notes,resource_tags,met_at,birthday,"
    "preferences,strength,last_contact_at,interaction_count,category_id,is_demo,created_at,updated_at,deleted_at "
    "FROM contacts WHERE user_id=? AND deleted_at IS NULL ORDER BY strength DESC";
constexpr const char* kInsert = "INSERT INTO interactions (contact_id, at, note, strength) VALUES (?,?,?,?)";
constexpr const char* kInsertValues =
    R"(["6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f","2025-03-01T09:30:00.000Z","喝咖啡，聊了新项目",72])";
constexpr int kRows = 10'000;

struct World {
  fs::path folder;
  std::shared_ptr<SqlBridge> bridge;
  std::string db_url;
  std::string db_path;
  std::string select_args;
  std::string insert_args;
};

World& world() {
  static World w;
  return w;
}

std::string args_json(const std::string& db, const char* query, const char* values) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  w.StartObject();
  w.Key("db");
  w.String(db.c_str());
  w.Key("query");
  w.String(query);
  w.Key("values");
  w.RawValue(values, std::strlen(values), rapidjson::kArrayType);
  w.EndObject();
  return out.GetString();
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "bridge_bench: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// 10,000 contacts of one user, with the mix of filled and empty fields a real list has.
void fill_contacts(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO contacts (id,user_id,name,role,company,industry,city,phone,email,notes,"
                           "resource_tags,met_at,birthday,preferences,strength,last_contact_at,interaction_count,"
                           "category_id,is_demo,created_at,updated_at,deleted_at,synced) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,NULL,0)",
                           -1, &s, nullptr),
        db);
  const char* names[] = {"王小明", "李华", "Anna Schmidt", "张伟", "Kenji Sato", "陈静"};
  const char* companies[] = {"星河科技", "Acme GmbH", "", "北辰资本", "Blue Harbor Ltd"};
  for (int i = 0; i < kRows; ++i) {
    char id[40], phone[20], email[40], when[32];
    std::snprintf(id, sizeof id, "%08x-1c2d-4e3f-8a9b-%012x", i * 2654435761u, i);
    std::snprintf(phone, sizeof phone, "+86 138%08d", i);
    std::snprintf(email, sizeof email, "person%d@example.com", i);
    std::snprintf(when, sizeof when, "2025-%02d-%02dT10:%02d:00.000Z", 1 + i % 12, 1 + i % 28, i % 60);
    auto text = [&](int col, const char* v) { sqlite3_bind_text(s, col, v, -1, SQLITE_TRANSIENT); };
    text(1, id);
    text(2, "dev-2b7e1516-28ae-4d2a-a6ab-f7158809cf4f");
    text(3, names[i % 6]);
    text(4, i % 3 ? "产品经理" : "");
    text(5, companies[i % 5]);
    if (i % 4) text(6, "互联网");
    if (i % 2) text(7, "上海");
    text(8, phone);
    if (i % 3 == 0) text(9, email);
    if (i % 5 == 0) text(10, "在行业会议上认识，对开源很感兴趣。下次可以约着一起吃饭，聊聊她新团队的情况。");
    if (i % 7 == 0) text(11, "投资,AI,咖啡");
    if (i % 9 == 0) text(12, "2023 深圳峰会");
    if (i % 6 == 0) text(13, "1990-04-12");
    if (i % 8 == 0) text(14, "喜欢手冲咖啡，不吃辣");
    sqlite3_bind_int(s, 15, (i * 37) % 101);
    if (i % 2 == 0) text(16, when);
    sqlite3_bind_int(s, 17, i % 40);
    if (i % 3 == 1) text(18, "c1f0e9a2-5b6c-4d7e-8f90-a1b2c3d4e5f6");
    sqlite3_bind_int(s, 19, 0);
    text(20, when);
    text(21, when);
    check(sqlite3_step(s), db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  sqlite3_finalize(s);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

void set_up() {
  auto& w = world();
  std::string pattern = (fs::temp_directory_path() / "kithra-bench-XXXXXX").string();
  w.folder = mkdtemp(pattern.data());
  w.bridge = std::make_shared<SqlBridge>([folder = w.folder.string()](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_DATA_HOME") return folder;
    return std::nullopt;
  });
  w.db_url = "sqlite:kithra.db";
  w.db_path = (w.folder / "com.brenmoor.kithra" / "kithra.db").string();
  if (!w.bridge->call(Command::Load, R"({"db":"sqlite:kithra.db"})")) std::exit(1);
  std::string schema(kSchema);
  for (size_t start = 0; start < schema.size();) {
    size_t end = schema.find(';', start);
    if (end == std::string::npos) end = schema.size();
    auto r = w.bridge->call(Command::Execute, args_json(w.db_url, schema.substr(start, end - start).c_str(), "[]"));
    if (!r) {
      std::fprintf(stderr, "bridge_bench: %s\n", r.error().c_str());
      std::exit(1);
    }
    start = end + 1;
  }
  fill_contacts(w.db_path);
  w.select_args = args_json(w.db_url, kSelect, R"(["dev-2b7e1516-28ae-4d2a-a6ab-f7158809cf4f"])");
  w.insert_args = args_json(w.db_url, kInsert, kInsertValues);
}

// A second connection to the same file, set up as the bridge sets up its own.
sqlite3* raw_connection() {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(world().db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
  sqlite3_busy_timeout(db, 5000);
  check(sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr), db);
  return db;
}

// ------------------------------------------------------------------ insert_one

void BM_InsertOneBridge(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) {
    auto r = w.bridge->call(Command::Execute, w.insert_args);
    if (!r) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_InsertOneRaw(benchmark::State& state) {
  sqlite3* db = raw_connection();
  sqlite3_stmt* s = nullptr;
  check(sqlite3_prepare_v3(db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), db);
  for (auto _ : state) {
    // The same values as the bridge binds them: texts, and the number as a REAL.
    sqlite3_bind_text(s, 1, "6f1c2d3e-4b5a-4c7d-8e9f-0a1b2c3d4e5f", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, "2025-03-01T09:30:00.000Z", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, "喝咖啡，聊了新项目", -1, SQLITE_STATIC);
    sqlite3_bind_double(s, 4, 72);
    if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    benchmark::DoNotOptimize(sqlite3_changes64(db));
    benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// ------------------------------------------------------------------ select_10k_json

std::string raw_select(sqlite3* db, sqlite3_stmt* s) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  sqlite3_bind_text(s, 1, "dev-2b7e1516-28ae-4d2a-a6ab-f7158809cf4f", -1, SQLITE_STATIC);
  const int columns = sqlite3_column_count(s);
  std::vector<const char*> names(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) names[static_cast<size_t>(c)] = sqlite3_column_name(s, c);
  w.StartArray();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    w.StartObject();
    for (int c = 0; c < columns; ++c) {
      w.Key(names[static_cast<size_t>(c)]);
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: w.Int64(sqlite3_column_int64(s, c)); break;
        case SQLITE_FLOAT: {
          double d = sqlite3_column_double(s, c);
          if (std::isfinite(d))
            w.Double(d);
          else
            w.Null();
          break;
        }
        case SQLITE_TEXT:
          w.String(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                   static_cast<rapidjson::SizeType>(sqlite3_column_bytes(s, c)));
          break;
        case SQLITE_BLOB: {
          auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
          w.StartArray();
          for (int i = 0; i < sqlite3_column_bytes(s, c); ++i) w.Uint(b[i]);
          w.EndArray();
          break;
        }
        default: w.Null();
      }
    }
    w.EndObject();
  }
  if (rc != SQLITE_DONE) check(rc, db);
  w.EndArray();
  sqlite3_reset(s);
  return {out.GetString(), out.GetSize()};
}

void BM_Select10kBridge(benchmark::State& state) {
  auto& w = world();
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = w.bridge->call(Command::Select, w.select_args);
    if (!r) state.SkipWithError(r.error().c_str());
    bytes = r ? r.value().size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Runs work on a thread of its own and waits for it. The bridge's select runs on its
// connection's thread; a multi-megabyte answer made on the benchmark's main thread would come from
// another malloc arena, and on this kind of machine fresh pages cost more than the work compared.
class OtherThread {
 public:
  OtherThread() : thread_([this] { loop(); }) {}
  ~OtherThread() {
    run(nullptr);
    thread_.join();
  }
  void run(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    work_ = std::move(work);
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !pending_; });
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_; });
      if (!work_) {
        pending_ = false;
        changed_.notify_all();
        return;
      }
      work_();
      pending_ = false;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  bool pending_ = false;
  std::thread thread_;
};

// Lives for the whole run, as the bridge's pooled connection and its thread do.
struct DirectSelect {
  OtherThread thread;
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  DirectSelect() {
    thread.run([this] {
      db = raw_connection();
      check(sqlite3_prepare_v3(db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), db);
    });
  }
  ~DirectSelect() {
    thread.run([this] {
      sqlite3_finalize(statement);
      sqlite3_close(db);
    });
  }
  std::string run() {
    std::string json;
    thread.run([&] { json = raw_select(db, statement); });
    return json;
  }
};

DirectSelect& direct_select() {
  static DirectSelect direct;
  return direct;
}

void BM_Select10kRaw(benchmark::State& state) {
  auto& direct = direct_select();
  for (auto _ : state) {
    auto json = direct.run();
    benchmark::DoNotOptimize(json);
  }
}

// Both sides of a comparison must write the same text, or the ratio means nothing.
void check_same_json() {
  auto bridge = world().bridge->call(Command::Select, world().select_args);
  auto raw = direct_select().run();
  if (!bridge || bridge.value() != raw || raw.size() < 1000) {
    std::fprintf(stderr, "bridge_bench: the bridge's JSON differs from the direct JSON\n");
    std::exit(1);
  }
  std::printf("select of %d rows: %zu bytes of JSON\n", kRows, raw.size());
}

// Keeps the median real time of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians_us;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.aggregate_name == "median") {
        medians_us[run.run_name.function_name] = run.GetAdjustedRealTime() * unit_to_us(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  static double unit_to_us(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1;
      case benchmark::kMillisecond: return 1e3;
      default: return 1e6;
    }
  }
};

struct Entry {
  std::string name;
  double value, baseline;
  const char* unit;
  const char* target;
};

void merge_results(const std::string& file, const std::vector<Entry>& entries) {
  rapidjson::Document doc;
  {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsArray()) doc.SetArray();
  }
  auto& a = doc.GetAllocator();
  rapidjson::Value merged(rapidjson::kArrayType);
  for (auto& old : doc.GetArray()) {
    bool replaced = false;
    for (const auto& e : entries) {
      replaced |=
          old.IsObject() && old.HasMember("name") && old["name"].IsString() && e.name == old["name"].GetString();
    }
    if (!replaced) merged.PushBack(rapidjson::Value(old, a), a);
  }
  for (const auto& e : entries) {
    auto round = [](double v) { return std::round(v * 1000) / 1000; };
    rapidjson::Value o(rapidjson::kObjectType);
    o.AddMember("name", rapidjson::Value(e.name.c_str(), a), a);
    o.AddMember("value", round(e.value), a);
    o.AddMember("unit", rapidjson::StringRef(e.unit), a);
    o.AddMember("baseline", round(e.baseline), a);
    o.AddMember("ratio", round(e.value / e.baseline), a);
    o.AddMember("target", rapidjson::StringRef(e.target), a);
    merged.PushBack(o, a);
  }
  rapidjson::StringBuffer out;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
  w.SetIndent(' ', 2);
  merged.Accept(w);
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file) << out.GetString() << "\n";
}

}  // namespace

BENCHMARK(BM_InsertOneBridge)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertOneRaw)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Select10kBridge)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Select10kRaw)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The allocator as Kithra's programs set it, for both sides of every comparison.
  kithra::settle_allocator();
  std::string results;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--results" && i + 1 < argc)
      results = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  // Repetitions alternate between the benchmarks, so a busy moment on the machine falls on both
  // sides of a comparison; the medians are kept. Many short repetitions rather than a few long
  // ones: on a shared machine the medians then move little from one run to the next.
  static char reps[] = "--benchmark_repetitions=41";
  static char min_time[] = "--benchmark_min_time=0.2s";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  rest.insert(rest.begin() + 1, {reps, min_time, interleave, aggregates});
  bool filtered = false;
  for (char* a : rest) filtered |= std::string_view(a).starts_with("--benchmark_filter");
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());  // takes the flags it knows out of `rest`

  set_up();
  check_same_json();
  MedianReporter reporter;
  if (filtered) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks(&reporter, "InsertOne");
    benchmark::RunSpecifiedBenchmarks(&reporter, "Select10k");
  }
  world().bridge.reset();
  std::error_code ec;
  fs::remove_all(world().folder, ec);

  auto& m = reporter.medians_us;
  std::vector<Entry> entries;
  if (m.count("BM_InsertOneBridge") && m.count("BM_InsertOneRaw")) {
    entries.push_back({"bridge.insert_one", m["BM_InsertOneBridge"], m["BM_InsertOneRaw"], "us", "<= 1.5x"});
  }
  if (m.count("BM_Select10kBridge") && m.count("BM_Select10kRaw")) {
    entries.push_back(
        {"bridge.select_10k_json", m["BM_Select10kBridge"] / 1000, m["BM_Select10kRaw"] / 1000, "ms", "<= 1.3x"});
  }
  for (const auto& e : entries) {
    std::printf("%-24s %10.3f %s  vs %10.3f %s  ratio %.3f  (target %s)\n", e.name.c_str(), e.value, e.unit, e.baseline,
                e.unit, e.value / e.baseline, e.target);
  }
  if (!results.empty()) merge_results(results, entries);
  return 0;
}
