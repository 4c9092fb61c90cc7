// The history store, the same cases on a file (SQLite) and on a server
// (PostgreSQL): runs, their parts and attempts, the lookups, listings by
// branch and part, statuses over attempts that disagree, failing streaks,
// projects, what --keep drops, copying either way, writers at once,
// histories that are refused, and readers that see one state beside a
// writer. Then what only a file has (schema 1 of earlier versions, WAL)
// and only a server has (one that cannot be reached).
#include "tests/export/history/history_test_files.h"

#include "export/history/history_copy.h"
#include "tests/export/history/schema1.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace {

constexpr uint8_t bit(ObjectStatus s) { return static_cast<uint8_t>(1 << s); }

TEST_P(HistoryStoreTest, AKeyMakesAttemptsOfOneRunAndEqualBytesNeverMerge) {
  auto store = open(HistoryWrite);
  const struct {
    const char* key;
    const char* content;
    RecordedRun recorded;
  } records[] = {
      {"", "c1", {1, 1}},     {"4711", "c2", {2, 1}}, {"", "c1", {3, 1}},
      {"4711", "c3", {2, 2}}, {"4712", "c1", {4, 1}}, {"4711", "c4", {2, 3}},
  };
  for (const auto& r : records) {
    NewRun next = run(r.content, {object("a", StatusPassed)}, r.key);
    next.info.label = std::string("label ") + r.content;
    const RecordedRun recorded = record(*store, next);
    EXPECT_EQ(recorded.run, r.recorded.run) << r.key << " " << r.content;
    EXPECT_EQ(recorded.attempt, r.recorded.attempt) << r.key << " " << r.content;
  }
  const std::vector<RunInfo> runs = allRuns(*store);
  EXPECT_EQ(ids(runs), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(runs[1].attempts, 3);
  EXPECT_EQ(runs[1].label, "label c4");  // the run shows its last attempt
  EXPECT_EQ(runs[1].key, "4711");
  EXPECT_EQ(runs[0].attempts, 1);

  const struct {
    const char* how;
    std::string value;
    int64_t run;  // 0: none
  } lookups[] = {
      {"key", "4711", 2},   {"key", "4712", 4}, {"key", "", 0},     {"key", "4713", 0},
      {"id", "3", 3},       {"id", "9", 0},     {"id", "0", 0},     {"content", "c1", 4},
      {"content", "c3", 2}, {"content", "c", 0},
  };
  for (const auto& l : lookups) {
    RunInfo found;
    bool present = true;
    const std::string how = l.how;
    ASSERT_TRUE(how == "key"  ? store->runWithKey(l.value, &found, &present)
                : how == "id" ? store->runWithId(std::stoll(l.value), &found, &present)
                              : store->runWithContent(l.value, &found, &present))
        << store->error();
    EXPECT_EQ(present ? found.id : 0, l.run) << how << " " << l.value;
  }
}

TEST_P(HistoryStoreTest, AnAttemptsObjectsComeInReportOrderWithTheirResults) {
  auto store = open(HistoryWrite);
  record(*store, run("r1", {object("a", StatusPassed), object("b", StatusFailed, "x == 1\t(failed 1 of 3 executions)"),
                            object("c", StatusNotExecuted)}));
  // New objects between known ones, a key named twice (its first counts)
  // and one the run does not hold.
  record(*store, run("r2", {object("d", StatusPassed), object("b", StatusFailed, "the title"),
                            object("a", StatusPassed), object("b", StatusPassed),
                            object("e", StatusAbsent)}));
  const struct {
    int64_t run;
    std::vector<RunObject> objects;
  } cases[] = {
      {1, {object("a", StatusPassed), object("b", StatusFailed, "x == 1\t(failed 1 of 3 executions)"),
           object("c", StatusNotExecuted)}},
      {2, {object("d", StatusPassed), object("b", StatusFailed, "the title"), object("a", StatusPassed)}},
  };
  for (const auto& c : cases) {
    std::vector<RunObject> objects;
    ASSERT_TRUE(store->runObjects(c.run, "report", &objects)) << store->error();
    ASSERT_EQ(objects.size(), c.objects.size()) << "run " << c.run;
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i].key, c.objects[i].key) << "run " << c.run << " object " << i;
      EXPECT_EQ(objects[i].path, c.objects[i].path);
      EXPECT_EQ(objects[i].status, c.objects[i].status) << c.objects[i].key;
      EXPECT_EQ(objects[i].checks, c.objects[i].checks);
    }
  }
  std::vector<RunObject> none;
  EXPECT_FALSE(store->runObjects(3, "report", &none));
  EXPECT_EQ(store->error(), "no run 3");
  EXPECT_EQ(count("objects"), 4);
  EXPECT_EQ(count("results"), 3);  // only what did not pass
}

TEST_P(HistoryStoreTest, StatusesShowTheLastAttemptAndEveryAttemptsStatus) {
  auto store = open(HistoryWrite);
  // Run 1, attempt 1: a failed, b passed; attempt 2: a passed, c not
  // executed; in part "other" of run 1, a failed, which is another object.
  record(*store, run("1", {object("a", StatusFailed), object("b", StatusPassed)}, "k1"));
  record(*store, run("2", {object("a", StatusPassed), object("c", StatusNotExecuted)}, "k1"));
  record(*store, run("o", {object("a", StatusFailed)}, "k1", "other"));
  record(*store, run("3", {object("a", StatusFailed)}));
  const std::vector<std::string> keys = {"a", "b", "c", "unknown", "a"};
  const std::vector<int64_t> runs = {1, 2, 9};
  const RunStatus absent;
  const std::vector<RunStatus> expected = {
      {StatusPassed, bit(StatusPassed) | bit(StatusFailed)}, {StatusFailed, bit(StatusFailed)}, absent,
      {StatusAbsent, bit(StatusPassed)}, absent, absent,
      {StatusNotExecuted, bit(StatusNotExecuted)}, absent, absent,
      absent, absent, absent,
      {StatusPassed, bit(StatusPassed) | bit(StatusFailed)}, {StatusFailed, bit(StatusFailed)}, absent,
  };
  std::vector<RunStatus> statuses;
  ASSERT_TRUE(store->statuses("report", keys, runs, &statuses)) << store->error();
  ASSERT_EQ(statuses.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(statuses[i].last, expected[i].last) << keys[i / runs.size()] << " in run " << runs[i % runs.size()];
    EXPECT_EQ(statuses[i].seen, expected[i].seen) << keys[i / runs.size()] << " in run " << runs[i % runs.size()];
  }
  ASSERT_TRUE(store->statuses("other", {"a", "b"}, {1, 2}, &statuses)) << store->error();
  ASSERT_EQ(statuses.size(), 4u);
  EXPECT_EQ(statuses[0].last, StatusFailed);
  EXPECT_EQ(statuses[0].seen, bit(StatusFailed));
  EXPECT_EQ(statuses[1].last, StatusAbsent);
  EXPECT_EQ(statuses[2].last, StatusAbsent);  // b is no object of "other"
}

TEST_P(HistoryStoreTest, FailingSinceIsTheStartOfTheStreakOfLastAttempts) {
  auto store = open(HistoryWrite);
  // One column per run, 1 to 7; '-': not in that run. Run 5 has a second
  // attempt in which everything passed.
  const struct {
    const char* key;
    const char* statuses;
  } objects[] = {{"x", "FFPFFFF"}, {"y", "FF-FFFF"}, {"z", "FFFFFFP"}, {"w", "FFFFFFF"}};
  for (int r = 0; r < 7; ++r) {
    std::vector<RunObject> o;
    for (const auto& object_ : objects)
      if (object_.statuses[r] != '-')
        o.push_back(object(object_.key, object_.statuses[r] == 'F' ? StatusFailed : StatusPassed));
    record(*store, run(std::to_string(r), o, "k" + std::to_string(r)));
    if (r == 4) {
      for (RunObject& each : o) each.status = StatusPassed;
      record(*store, run("retried", o, "k4"));
    }
  }
  const struct {
    int64_t last;
    std::vector<int64_t> since;  // of x, y, z, w, unknown
  } cases[] = {
      {7, {6, 6, 0, 6, 0}}, {6, {6, 6, 6, 6, 0}}, {4, {4, 4, 1, 1, 0}},
      {2, {1, 1, 1, 1, 0}}, {3, {0, 0, 1, 1, 0}}, {8, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<int64_t> since;
    ASSERT_TRUE(store->failingSince("report", {"x", "y", "z", "w", "unknown"}, c.last, "", &since)) << store->error();
    EXPECT_EQ(since, c.since) << "up to run " << c.last;
  }
}

TEST_P(HistoryStoreTest, StreaksPassOverRunsWithoutThePartAndKeepToTheirBranch) {
  auto store = open(HistoryWrite);
  // Runs 1 to 6; "main s F": branch main, part s, x failed; "main q":
  // only part q.
  const struct {
    const char* branch;
    const char* part;
    ObjectStatus x;
  } runs[] = {
      {"main", "s", StatusFailed}, {"main", "s", StatusPassed}, {"main", "s", StatusFailed},
      {"feature", "s", StatusPassed}, {"main", "q", StatusFailed}, {"main", "s", StatusFailed},
  };
  for (const auto& r : runs) record(*store, run(r.part, {object("x", r.x)}, "", r.part, r.branch));
  // Then 40 runs of main, every other one without part s, x failing in
  // the others: a streak longer than one read of runs.
  for (int i = 0; i < 40; ++i)
    record(*store, run("long", {object("x", StatusFailed)}, "", i % 2 ? "q" : "s", "main"));
  const struct {
    const char* part;
    int64_t last;
    const char* branch;
    int64_t since;
  } cases[] = {
      {"s", 6, "main", 3},    {"s", 6, "feature", 0}, {"s", 5, "main", 0}, {"s", 4, "feature", 0},
      {"q", 5, "main", 5},    {"q", 6, "main", 0},    {"s", 45, "main", 3}, {"q", 46, "main", 5},
      {"s", 6, "", 0},
  };
  for (const auto& c : cases) {
    std::vector<int64_t> since;
    ASSERT_TRUE(store->failingSince(c.part, {"x", "none"}, c.last, c.branch, &since)) << store->error();
    EXPECT_EQ(since, (std::vector<int64_t>{c.since, 0})) << c.part << " up to run " << c.last << " of " << c.branch;
  }
}

// A failure keeps the run its streak began in, so that reading a streak
// costs one row however long it is; what makes a kept start wrong (a later
// attempt into an earlier run, --keep, a history of schema 2) must not
// change the answer.
TEST_P(HistoryStoreTest, KeptStreakStartsGiveWhatWalkingTheRunsGives) {
  auto store = open(HistoryWrite);
  auto x = [](ObjectStatus s) { return std::vector<RunObject>{object("x", s)}; };
  auto since = [&](HistoryStore& s, int64_t last) {
    std::vector<int64_t> found;
    EXPECT_TRUE(s.failingSince("report", {"x"}, last, "", &found)) << s.error();
    return found.empty() ? -1 : found[0];
  };
  for (const char* key : {"k1", "k2", "k3"}) record(*store, run(key, x(StatusFailed), key));
  EXPECT_EQ(since(*store, 3), 1);
  EXPECT_EQ(count("results WHERE since = 1"), 3);
  record(*store, run("k2 again", x(StatusPassed), "k2"));  // run 2 passes after all
  EXPECT_EQ(since(*store, 3), 3);
  record(*store, run("k4", x(StatusFailed), "k4"));
  EXPECT_EQ(since(*store, 4), 3);
  EXPECT_EQ(count("results WHERE since = 3"), 1);
  record(*store, run("k5", x(StatusFailed), "k5"), 2);  // keeps runs 4 and 5
  EXPECT_EQ(since(*store, 5), 4);
  store.reset();

  sql(std::string("ALTER TABLE results DROP COLUMN since; ") +
      (std::string(GetParam()) == "sqlite" ? "PRAGMA user_version = 2" : "UPDATE veldora_history SET schema = 2"));
  EXPECT_EQ(since(*open(HistoryRead), 5), 4);
  store = open(HistoryWrite);
  record(*store, run("k6", x(StatusFailed), "k6"));
  EXPECT_EQ(since(*store, 6), 4);
  EXPECT_EQ(count("results WHERE since = 4"), 1);
}

TEST_P(HistoryStoreTest, RunsBeforeAreTheNewestBelowOldestFirst) {
  auto store = open(HistoryWrite);
  for (int i = 1; i <= 5; ++i) record(*store, run(std::to_string(i), {object("a", StatusPassed)}));
  const struct {
    int64_t before;
    size_t count;
    std::vector<int64_t> runs;
  } cases[] = {
      {0, 0, {1, 2, 3, 4, 5}}, {0, 2, {4, 5}}, {4, 2, {2, 3}}, {2, 5, {1}},
      {1, 3, {}},              {100, 1, {5}},  {-3, 1, {5}},
  };
  for (const auto& c : cases) {
    std::vector<RunInfo> runs(3);
    ASSERT_TRUE(store->runsBefore(RunFilter(), c.before, c.count, &runs)) << store->error();
    EXPECT_EQ(ids(runs), c.runs) << c.before << ", " << c.count;
  }
}

TEST_P(HistoryStoreTest, ListingsTakeABranchAPartOrBoth) {
  auto store = open(HistoryWrite);
  // Runs 1 to 5 by branch and parts.
  const struct {
    const char* branch;
    std::vector<const char*> parts;
  } runs[] = {{"main", {"s", "q"}}, {"feature", {"s"}}, {"main", {"q"}}, {"main", {"s"}}, {"feature", {"q", "s"}}};
  for (size_t r = 0; r < 5; ++r)
    for (const char* part : runs[r].parts)
      record(*store, run(part, {object("a", StatusPassed)}, "k" + std::to_string(r), part, runs[r].branch));
  const std::string main = "main", feature = "feature", s = "s", q = "q", none = "none";
  const struct {
    const std::string* branch;
    const std::string* part;
    int64_t before;
    size_t count;
    std::vector<int64_t> runs;
  } cases[] = {
      {nullptr, nullptr, 0, 0, {1, 2, 3, 4, 5}}, {&main, nullptr, 0, 0, {1, 3, 4}}, {nullptr, &q, 0, 0, {1, 3, 5}},
      {&main, &s, 0, 0, {1, 4}},                 {&feature, &q, 0, 0, {5}},         {&main, nullptr, 4, 1, {3}},
      {nullptr, &s, 5, 2, {2, 4}},               {&none, nullptr, 0, 0, {}},        {&main, &none, 0, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<RunInfo> listed;
    ASSERT_TRUE(store->runsBefore({c.branch, c.part}, c.before, c.count, &listed)) << store->error();
    EXPECT_EQ(ids(listed), c.runs) << (c.branch ? *c.branch : "any") << ", " << (c.part ? *c.part : "any")
                                   << " before " << c.before;
  }
  EXPECT_EQ(allRuns(*store)[4].branch, "feature");
}

TEST_P(HistoryStoreTest, ARunShowsItsPartsLastAttemptsAndTheirSums) {
  auto store = open(HistoryWrite);
  const struct {
    const char* key;
    const char* part;
    std::vector<RunObject> objects;
    const char* label;
    RecordedRun recorded;
  } records[] = {
      {"k1", "stack_test", {object("a", StatusFailed), object("b", StatusPassed)}, "s1", {1, 1}},
      {"k1", "queue_test", {object("a", StatusFailed)}, "q1", {1, 1}},
      {"k1", "queue_test", {object("a", StatusPassed), object("c", StatusNotExecuted)}, "q2", {1, 2}},
      {"k2", "stack_test", {object("a", StatusPassed)}, "s2", {2, 1}},
  };
  for (const auto& r : records) {
    NewRun next = run(r.label, r.objects, r.key, r.part);
    next.info.label = r.label;
    next.info.generated = std::string("2026-12-0") + r.label[1] + "T00:00:00";
    const RecordedRun recorded = record(*store, next);
    EXPECT_EQ(recorded.run, r.recorded.run) << r.label;
    EXPECT_EQ(recorded.attempt, r.recorded.attempt) << r.label;
  }
  const std::vector<RunInfo> runs = allRuns(*store);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].totals.passed, 2);  // b, and a of queue_test's second attempt
  EXPECT_EQ(runs[0].totals.inconclusive, 1);
  EXPECT_EQ(runs[0].totals.failed, 1);
  EXPECT_EQ(runs[0].totals.total, 4);
  EXPECT_EQ(runs[0].attempts, 3);
  EXPECT_EQ(runs[0].label, "q2");  // its newest attempt's
  EXPECT_EQ(runs[0].generated, "2026-12-02T00:00:00");

  std::vector<PartInfo> parts;
  ASSERT_TRUE(store->runParts(1, &parts)) << store->error();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "queue_test");
  EXPECT_EQ(parts[0].attempts, 2);
  EXPECT_EQ(parts[0].label, "q2");
  EXPECT_EQ(parts[0].totals.total, 2);
  EXPECT_EQ(parts[1].name, "stack_test");
  EXPECT_EQ(parts[1].totals.failed, 1);
  EXPECT_FALSE(store->runParts(9, &parts));
  EXPECT_EQ(store->error(), "no run 9");

  const struct {
    int64_t run;
    const char* part;
    std::vector<std::string> keys;
  } objects[] = {{1, "queue_test", {"a", "c"}}, {2, "queue_test", {}}, {1, "none", {}}, {2, "stack_test", {"a"}}};
  for (const auto& o : objects) {
    std::vector<RunObject> read;
    ASSERT_TRUE(store->runObjects(o.run, o.part, &read)) << store->error();
    std::vector<std::string> keys;
    for (const RunObject& each : read) keys.push_back(each.key);
    EXPECT_EQ(keys, o.keys) << "run " << o.run << " " << o.part;
  }
  EXPECT_EQ(count("objects"), 4);  // a b of stack_test, a c of queue_test
}

TEST_P(HistoryStoreTest, ProjectsKeepTheirOwnRunsKeysAndObjects) {
  auto app = open(HistoryWrite, "group/app");
  auto lib = open(HistoryWrite, "group/lib");
  EXPECT_EQ(record(*app, run("a1", {object("a", StatusFailed)}, "4711")).run, 1);
  EXPECT_EQ(record(*lib, run("l1", {object("a", StatusPassed)}, "4711")).run, 2);
  EXPECT_EQ(record(*app, run("a2", {object("a", StatusFailed)}, "4711")).attempt, 2);
  EXPECT_EQ(record(*lib, run(std::string(32, '\x01'), {object("a", StatusPassed)})).run, 3);
  EXPECT_EQ(ids(allRuns(*app)), (std::vector<int64_t>{1}));
  EXPECT_EQ(ids(allRuns(*lib)), (std::vector<int64_t>{2, 3}));
  RunInfo found;
  bool present = false;
  ASSERT_TRUE(lib->runWithKey("4711", &found, &present));
  EXPECT_TRUE(present && found.id == 2);
  ASSERT_TRUE(app->runWithContent("l1", &found, &present));
  EXPECT_FALSE(present);
  ASSERT_TRUE(app->runWithId(2, &found, &present));
  EXPECT_FALSE(present);
  bool untagged = true;
  ASSERT_TRUE(app->holdsUntaggedContent(&untagged));
  EXPECT_TRUE(untagged);  // "a1"
  std::vector<RunObject> objects;
  EXPECT_FALSE(app->runObjects(2, "report", &objects));
  std::vector<int64_t> since;
  ASSERT_TRUE(app->failingSince("report", {"a"}, 1, "", &since));
  EXPECT_EQ(since, std::vector<int64_t>{1});
  std::vector<RunStatus> statuses;
  ASSERT_TRUE(lib->statuses("report", {"a"}, {1, 2}, &statuses));
  EXPECT_EQ(statuses[0].last, StatusAbsent);  // run 1 is app's
  EXPECT_EQ(statuses[1].last, StatusPassed);
  std::vector<std::string> projects;
  ASSERT_TRUE(app->projects(&projects));
  EXPECT_EQ(projects, (std::vector<std::string>{"group/app", "group/lib"}));
  EXPECT_EQ(count("objects"), 2);
}

TEST_P(HistoryStoreTest, UntaggedContentIsFoundOnEitherSideOfTheTag) {
  const std::string tagged = std::string(kDigestTag) + std::string(32, '\x01');
  const struct {
    std::string content;
    bool untagged;
  } cases[] = {
      {tagged, false}, {std::string(32, '\xfe'), true}, {std::string(32, '\x01'), true},
      {"sha256", true}, {"sha256;", true}, {"sha255:", true},
  };
  for (const auto& c : cases) {
    renew();
    auto store = open(HistoryWrite);
    record(*store, run(tagged, {}));
    record(*store, run(c.content, {}));
    bool holds = !c.untagged;
    ASSERT_TRUE(store->holdsUntaggedContent(&holds)) << store->error();
    EXPECT_EQ(holds, c.untagged) << c.content;
  }
}

TEST_P(HistoryStoreTest, KeepDropsOlderRunsOfTheBranchAndWhatOnlyTheyHeld) {
  {
    auto store = open(HistoryWrite);
    for (int i = 0; i < 4; ++i) record(*store, run(std::to_string(i), manyObjects(3000, "run " + std::to_string(i) + " ")));
    record(*store, run("other", {object("elsewhere", StatusPassed)}, "", "report", "feature"));
    record(*store, run("4", {object("stays", StatusFailed), object("gone", StatusFailed)}, "k4"));
    record(*store, run("4 again", {object("stays", StatusFailed)}, "k4"));
    record(*store, run("5", {object("stays", StatusFailed), object("new", StatusPassed)}));
  }
  const size_t before = readFile(location_).size();
  {
    auto store = open(HistoryWrite);
    record(*store, run("6", {object("stays", StatusPassed)}), 3);
    const std::vector<RunInfo> runs = allRuns(*store);
    EXPECT_EQ(ids(runs), (std::vector<int64_t>{5, 6, 7, 8}));  // run 5 of branch feature too
    EXPECT_EQ(runs[1].attempts, 2);
  }
  EXPECT_EQ(count("objects"), 4);  // elsewhere, stays, gone (in run 6's first attempt) and new
  EXPECT_EQ(count("attempts"), 5);
  EXPECT_EQ(count("results"), 4);
  if (postgres_) return;
  const size_t after = readFile(location_).size();
  printf("[ size     ] %zu bytes before --keep 3, %zu after\n", before, after);
  EXPECT_LT(after, before / 10);
  EXPECT_EQ(sql("PRAGMA freelist_count"), "0");
}

TEST_P(HistoryStoreTest, RecordRefusesRunsThatReadsWouldCallDamaged) {
  auto store = open(HistoryWrite);
  record(*store, run("r1", {object("a", StatusPassed)}));
  const std::string before = state();
  const char* const kLong = "a key or content longer than 256 bytes";
  const struct {
    const char* what;
    void (*change)(NewRun*);
    const char* error;
  } cases[] = {
      {"negative", [](NewRun* r) { r->info.totals.passed = -1; r->info.totals.total = 0; },
       "the run's totals are no counts of a report"},
      {"beyond 32 bits", [](NewRun* r) { r->info.totals.passed = r->info.totals.total = 1LL << 31; },
       "the run's totals are no counts of a report"},
      {"not adding up", [](NewRun* r) { r->info.totals.total = 7; }, "the run's totals are no counts of a report"},
      {"a long run key", [](NewRun* r) { r->info.key.assign(257, 'k'); }, kLong},
      {"a long content", [](NewRun* r) { r->content.assign(257, 'c'); }, kLong},
      {"a long object key", [](NewRun* r) { r->objects[0].key.assign(257, 'o'); }, kLong},
      {"a long part", [](NewRun* r) { r->part.assign(257, 'p'); }, kLong},
      {"a long branch", [](NewRun* r) { r->info.branch.assign(257, 'b'); }, kLong},
      {"a status of no kind", [](NewRun* r) { r->objects[0].status = static_cast<ObjectStatus>(9); },
       "an object's status is none of ObjectStatus"},
  };
  for (const auto& c : cases) {
    NewRun r = run("r2", {object("a", StatusPassed)});
    c.change(&r);
    RecordedRun recorded;
    EXPECT_FALSE(store->record(r, 0, &recorded)) << c.what;
    EXPECT_EQ(store->error(), c.error) << c.what;
    EXPECT_EQ(state(), before) << c.what;
  }
  auto longProject = open(HistoryWrite, std::string(257, 'p'));
  RecordedRun recorded;
  EXPECT_FALSE(longProject->record(run("r3", {}), 0, &recorded));
  EXPECT_EQ(longProject->error(), kLong);
}

TEST_P(HistoryStoreTest, ForeignAndNewerHistoriesAreRefusedAndLeftAsTheyWere) {
  const struct {
    const char* store;
    bool history;  // made as a history first
    const char* made;
    const char* why;
  } cases[] = {
      {"sqlite", false, "CREATE TABLE t(x)", "not a history file (an SQLite database of another kind)"},
      {"sqlite", false, "PRAGMA application_id = 7", "not a history file (an SQLite database of another kind)"},
      {"sqlite", true, "PRAGMA user_version = 4", "made by a newer veldora-export (schema 4; this one knows up to 3)"},
      {"postgres", false, "CREATE TABLE t(x integer)", "not a history file (a PostgreSQL database of another kind)"},
      {"postgres", false, "CREATE TABLE veldora_history(mark text, schema bigint);"
                          " INSERT INTO veldora_history VALUES('another program', 2)",
       "not a history file (a PostgreSQL database of another kind)"},
      {"postgres", true, "UPDATE veldora_history SET schema = 4",
       "made by a newer veldora-export (schema 4; this one knows up to 3)"},
      {"postgres", true, "DELETE FROM veldora_history", "not a history file (a PostgreSQL database of another kind)"},
  };
  for (const auto& c : cases) {
    if (c.store != std::string(GetParam())) continue;
    renew();
    if (c.history) open(HistoryWrite);
    sql(c.made);
    EXPECT_EQ(refusal(HistoryWrite), c.why) << c.made;
    EXPECT_EQ(refusal(HistoryRead), c.why) << c.made;
  }
}

TEST_P(HistoryStoreTest, AReaderSeesOneStateWhileAWriterDropsRuns) {
  {
    auto store = open(HistoryWrite);
    for (int i = 1; i <= 3; ++i) record(*store, run(std::to_string(i), {object("a", StatusFailed)}));
  }
  auto reader = open(HistoryRead);
  ASSERT_TRUE(reader);
  bool recorded = false;
  std::thread writer([&] {
    auto store = open(HistoryWrite);
    RecordedRun r;
    recorded = store && store->record(run("4", {object("b", StatusPassed)}), 1, &r);
  });
  for (int i = 0; i < 10; ++i) {
    RunInfo info;
    bool found = false;
    std::vector<RunObject> objects;
    EXPECT_TRUE(reader->runWithId(1, &info, &found) && found) << reader->error();
    EXPECT_TRUE(reader->runObjects(1, "report", &objects)) << reader->error();
    EXPECT_EQ(ids(allRuns(*reader)), (std::vector<int64_t>{1, 2, 3}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reader.reset();
  writer.join();
  EXPECT_TRUE(recorded);
  auto after = open(HistoryRead);
  EXPECT_EQ(ids(allRuns(*after)), (std::vector<int64_t>{4}));
}

TEST_P(HistoryStoreTest, SixteenRecordsAtOnceAllLand) {
  open(HistoryWrite);
  // Eight shards of one run under one key, eight runs of other branches,
  // each through a store of its own.
  std::vector<std::thread> writers;
  std::vector<std::string> errors(16);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 16; ++i) {
    writers.emplace_back([&, i] {
      std::string& error = errors[i];
      auto store = openHistory(location_, "", HistoryWrite, &error);
      const NewRun r = i < 8 ? run("shard", manyObjects(2000), "4711", "shard " + std::to_string(i), "main")
                             : run("branch", manyObjects(2000), "", "report", "feature/" + std::to_string(i));
      RecordedRun recorded;
      if (store && !store->record(r, 0, &recorded)) error = store->error();
    });
  }
  for (std::thread& writer : writers) writer.join();
  printf("[ at once  ] 16 records of 2,000 objects in %.2f s\n",
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  for (const std::string& error : errors) EXPECT_EQ(error, "");
  auto store = open(HistoryRead);
  RunInfo shards;
  bool found = false;
  ASSERT_TRUE(store->runWithKey("4711", &shards, &found) && found) << store->error();
  EXPECT_EQ(shards.attempts, 8);
  EXPECT_EQ(shards.totals.total, 8 * 2000);
  std::vector<PartInfo> parts;
  ASSERT_TRUE(store->runParts(shards.id, &parts));
  EXPECT_EQ(parts.size(), 8u);
  EXPECT_EQ(allRuns(*store).size(), 9u);
  for (int i = 8; i < 16; ++i) {
    const std::string branch = "feature/" + std::to_string(i);
    std::vector<RunInfo> runs;
    ASSERT_TRUE(store->runsBefore({&branch, nullptr}, 0, 0, &runs));
    EXPECT_EQ(runs.size(), 1u) << branch;
  }
}

// Everything the store tells of a project, runs by their order rather
// than their ids (a copy numbers them anew).
std::string everything(HistoryStore& store) {
  std::string all;
  const std::vector<RunInfo> runs = allRuns(store);
  for (size_t r = 0; r < runs.size(); ++r) {
    const RunInfo& i = runs[r];
    all += "run " + std::to_string(r) + " " + i.key + " " + i.branch + " " + i.generated + " " + i.label + " " +
           std::to_string(i.totals.total) + " " + std::to_string(i.attempts) + "\n";
    std::vector<PartInfo> parts;
    EXPECT_TRUE(store.runParts(i.id, &parts)) << store.error();
    for (const PartInfo& p : parts) {
      all += " part " + p.name + " " + p.label + " " + std::to_string(p.attempts) + "\n";
      std::vector<RunObject> objects;
      EXPECT_TRUE(store.runObjects(i.id, p.name, &objects)) << store.error();
      for (const RunObject& o : objects)
        all += "  " + o.key + " " + o.path + " " + std::to_string(o.status) + " " + o.checks + "\n";
    }
  }
  std::vector<StoredAttempt> attempts;
  for (int64_t after = 0;;) {
    EXPECT_TRUE(store.attempts(after, 2, &attempts, &after)) << store.error();
    if (attempts.empty()) break;
    for (const StoredAttempt& a : attempts)
      all += "attempt " + a.run.part + " " + a.run.content + " " + a.run.info.label + " " +
             std::to_string(a.run.objects.size()) + "\n";
  }
  return all;
}

TEST_P(HistoryStoreTest, ACopyEitherWayKeepsEveryRun) {
  {
    auto app = open(HistoryWrite, "group/app");
    auto lib = open(HistoryWrite, "group/lib");
    record(*app, run("a1", {object("a", StatusFailed, "x\t(failed 1 of 2 executions)"), object("b", StatusNotExecuted)},
                     "4711", "stack_test", "main"));
    record(*lib, run("l1", {object("a", StatusPassed)}));
    record(*app, run("a2", {object("a", StatusPassed)}, "4712", "stack_test", "feature/x"));
    record(*app, run("a1 queue", manyObjects(50), "4711", "queue_test", "main"));
    record(*app, run("a1 again", {object("a", StatusPassed), object("c", StatusFailed, "title")}, "4711",
                     "stack_test", "main"));
    record(*app, run("a3", {}));
  }
  std::string serverUrl = server_;
  if (serverUrl.empty()) serverUrl = testServerUrl();
  if (serverUrl.empty()) GTEST_SKIP() << "no test server";
  // The other kind of store, and back into this kind.
  const std::string copySchema = "copy_" + std::to_string(getpid());
  postgresSql(serverUrl, "DROP SCHEMA IF EXISTS " + copySchema + " CASCADE; CREATE SCHEMA " + copySchema);
  const std::string other = postgres_ ? dir_ + "/copy.sqlite" : serverUrl + "?options=-csearch_path%3D" + copySchema;
  const std::string back = postgres_ ? serverUrl + "?options=-csearch_path%3D" + copySchema : dir_ + "/back.sqlite";
  std::string error;
  EXPECT_TRUE(copyHistory(location_, other, &error)) << error;
  EXPECT_TRUE(copyHistory(other, back, &error)) << error;
  for (const char* project : {"group/app", "group/lib"}) {
    auto source = open(HistoryRead, project);
    const std::string expected = everything(*source);
    for (const std::string& copy : {other, back}) {
      auto copied = openHistory(copy, project, HistoryRead, &error);
      ASSERT_TRUE(copied) << error;
      EXPECT_EQ(everything(*copied), expected) << project << " in " << copy;
    }
  }
  EXPECT_FALSE(copyHistory(location_, other, &error));
  EXPECT_EQ(error, shownLocation(other) + ": holds runs of project \"group/app\" already");
  postgresSql(serverUrl, "DROP SCHEMA " + copySchema + " CASCADE");
}

INSTANTIATE_TEST_SUITE_P(Stores, HistoryStoreTest, testing::Values("sqlite", "postgres"));

class Schema1Test : public HistoryFileTest {
 protected:
  void SetUp() override {
    HistoryFileTest::SetUp();
    // In WAL mode, as that version left its files.
    sql(std::string("PRAGMA journal_mode = WAL;") + kSchema1Tables +
        "INSERT INTO objects VALUES(1, x'61', 'suite > a'), (2, x'62', 'suite > b'), (3, x'63', 'suite > c');"
        "INSERT INTO runs VALUES(1, " + blob(std::string(32, '\x07')) + ", '2026-12-07T09:30:12', '3f2a9c1', 1, 1, 1, 3, " +
        blob(schema1Members({1, 2, 3})) + "), (2, " + blob(std::string(32, '\x08')) +
        ", '2026-12-08T10:02:45', 'b41e007', 1, 0, 1, 2, " + blob(schema1Members({2, 3})) + ");"
        "INSERT INTO results VALUES(1, 2, 2, 'x == 1 (failed 1 of 3 executions)\ntitle of b (with words)\n"
        "state (2 executions)\nchart (1 multiple exits, 0 illegal exits)\nodd (failed of executions)'),"
        " (1, 3, 1, ''), (2, 3, 2, 'y (12 executions)');");
  }
};

TEST_F(Schema1Test, IsReadAsItIsAndBroughtUpToDateByWriting) {
  const std::string schema1 = readFile(path_);
  for (const HistoryAccess access : {HistoryRead, HistoryWrite}) {
    auto store = open(access);
    ASSERT_TRUE(store);
    // Project "", branch "", part "report".
    const std::vector<RunInfo> runs = allRuns(*store);
    ASSERT_EQ(ids(runs), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(runs[0].key, "");
    EXPECT_EQ(runs[0].branch, "");
    EXPECT_EQ(runs[0].attempts, 1);
    EXPECT_EQ(runs[1].label, "b41e007");
    EXPECT_EQ(runs[1].totals.total, 2);
    std::vector<PartInfo> parts;
    ASSERT_TRUE(store->runParts(2, &parts)) << store->error();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "report");
    std::vector<RunObject> objects;
    ASSERT_TRUE(store->runObjects(1, "report", &objects)) << store->error();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1].checks,
              "x == 1\t(failed 1 of 3 executions)\ntitle of b (with words)\nstate\t(2 executions)\n"
              "chart\t(1 multiple exits, 0 illegal exits)\nodd (failed of executions)");
    EXPECT_EQ(objects[2].status, StatusNotExecuted);
    bool holds = false;
    ASSERT_TRUE(store->holdsUntaggedContent(&holds));
    EXPECT_TRUE(holds);
    if (access == HistoryRead) {
      EXPECT_TRUE(readFile(path_) == schema1);
    }
  }
  EXPECT_EQ(sql("PRAGMA user_version"), "3");
  EXPECT_EQ(sql("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(sql("PRAGMA auto_vacuum"), "2");
  auto store = open(HistoryWrite);
  EXPECT_EQ(record(*store, run("3", {object("a", StatusFailed)})).run, 3);
  std::vector<RunStatus> statuses;
  ASSERT_TRUE(store->statuses("report", {"a"}, {1, 3}, &statuses));
  EXPECT_EQ(statuses[1].last, StatusFailed);  // the object of schema 1, recorded again
  EXPECT_EQ(count("objects"), 3);
}

TEST_F(Schema1Test, LeavingWalWaitsForAnotherConnection) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM runs", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread closing([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_close(other);
  });
  auto store = open(HistoryWrite);
  closing.join();
  ASSERT_TRUE(store);
  EXPECT_EQ(sql("PRAGMA journal_mode"), "delete");
}

TEST_F(Schema1Test, ADamagedRunStopsTheMigrationAndTheFileStaysAsItWas) {
  // A list that inflates to a megabyte of zero gaps.
  const std::string bomb = deflated(std::string(1 << 20, '\0'));
  sql("UPDATE runs SET members = " + blob(bomb) + " WHERE id = 2; PRAGMA wal_checkpoint(TRUNCATE)");
  const char why[] = "damaged: the objects of run 2 hold more ids than its report had objects";
  EXPECT_EQ(refusal(HistoryWrite), why);
  EXPECT_EQ(refusal(HistoryRead), why);
}

using HistoryFileOnlyTest = HistoryFileTest;

TEST_F(HistoryFileOnlyTest, AnEmptyFileBecomesAHistory) {
  writeFile(path_, "");
  auto store = open(HistoryWrite);
  EXPECT_EQ(record(*store, run("r1", {object("a", StatusPassed)})).run, 1);
}

TEST_F(HistoryFileOnlyTest, AMissingFileIsCreatedForWritingOnlyAndNothingBeside) {
  EXPECT_EQ(refusal(HistoryRead), "cannot open: No such file or directory");
  EXPECT_NE(access(path_.c_str(), F_OK), 0);
  open(HistoryWrite);
  EXPECT_EQ(system(("test \"$(ls -A " + dir_ + ")\" = history.sqlite").c_str()), 0);
  EXPECT_EQ(sql("PRAGMA auto_vacuum"), "2");
  EXPECT_EQ(sql("PRAGMA user_version"), "3");
}

TEST_F(HistoryFileOnlyTest, FilesThatAreNoSqliteAreRefusedAndLeftAsTheyWere) {
  writeFile(path_, "<XROD><APIDOC/></XROD>\n");
  EXPECT_EQ(refusal(HistoryWrite), "not a history file (not SQLite)");
  EXPECT_EQ(refusal(HistoryRead), "not a history file (not SQLite)");
  EXPECT_FALSE(looksLikeHistory(path_));
}

using HistoryServerTest = HistoryStoreTest;

TEST_P(HistoryServerTest, AnEmptyDatabaseReadsAsNoRunsAndStaysEmpty) {
  auto store = open(HistoryRead, "group/app");
  ASSERT_TRUE(store);
  EXPECT_TRUE(allRuns(*store).empty());
  RunInfo info;
  bool found = true;
  EXPECT_TRUE(store->runWithKey("4711", &info, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(state(), "");
}

TEST_P(HistoryServerTest, OneThatCannotBeReachedIsSaidQuicklyWithoutThePassword) {
  // A port that nothing listens on.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(s);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const std::string url = "postgresql://ci:secret@127.0.0.1:" + port + "/veldora?sslmode=disable&password=secret";
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_FALSE(openHistory(url, "", HistoryRead, &error));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  EXPECT_EQ(shownLocation(url), "127.0.0.1:" + port);
}

TEST_P(HistoryServerTest, LibpqsEnvironmentGivesWhatTheUrlLeavesOut) {
  // postgresql://postgres@127.0.0.1:PORT/postgres, its port from PGPORT.
  const size_t colon = server_.rfind(':'), slash = server_.rfind('/');
  ASSERT_LT(colon, slash);
  setenv("PGPORT", server_.substr(colon + 1, slash - colon - 1).c_str(), 1);
  const std::string url = server_.substr(0, colon) + server_.substr(slash) + "?options=-csearch_path%3D" + schema_;
  std::string error;
  auto store = openHistory(url, "", HistoryWrite, &error);
  unsetenv("PGPORT");
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(record(*store, run("r1", {object("a", StatusPassed)})).run, 1);
}

// A server is shown by its host and port alone, never with a password.
TEST(HistoryLocation, ServersAreToldFromFilesAndShownWithoutPasswords) {
  const struct {
    const char* location;
    bool server;
    const char* shown;
  } cases[] = {
      {"history.sqlite", false, "history.sqlite"},
      {"postgres://db/veldora", true, "db:5432"},
      {"postgresql://ci:s3cr@t@db.example.com:6432/veldora", true, "db.example.com:6432"},
      {"postgresql://ci:pw@db/v?password=pw&sslmode=require", true, "db:5432"},
      {"postgresql://:pw@db", true, "db:5432"},
      {"postgresql://db?password=pw", true, "db:5432"},
      {"postgresql:/db", false, "postgresql:/db"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isHistoryServer(c.location), c.server) << c.location;
    EXPECT_EQ(looksLikeHistory(c.location), c.server) << c.location;
    EXPECT_EQ(shownLocation(c.location), c.shown) << c.location;
  }
}

INSTANTIATE_TEST_SUITE_P(Server, HistoryServerTest, testing::Values("postgres"));

}  // namespace
