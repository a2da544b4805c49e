/*
 * Checks the task scheduler by what runs and in which order. Operations append names to the shared
 * list ran, and frame() empties it, runs one frame and returns what was added, so most tests
 * compare whole frames. The fixture starts each test with a fresh scheduler holding only the head
 * and the tail. Other tests look at the linked list, the slots and the counts directly, since a
 * task that has ended stays linked until its frame is over.
 */
#include "core/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_context.h"

namespace {

// What ran, in order. Tasks carry their name in userData.
std::vector<std::string> ran;

const char* nameOf(Task* task) { return static_cast<const char*>(task->userData); }
void record(Task* task) { ran.emplace_back(nameOf(task)); }
void recordFinish(Task* task) { ran.push_back(std::string("finish ") + nameOf(task)); }
// The head and the tail are not made by add and get no name in userData, so they record fixed
// words.
void recordHead(Task*) { ran.emplace_back("head"); }
void recordTail(Task*) { ran.emplace_back("tail"); }

// Gives null when the table is full. Only the pointer to the name is stored, so the name must
// outlive the task; the tests pass string literals.
Task* add(const char* name, int priority, TaskOperation onFrame = record,
          TaskOperation onFinish = recordFinish, Task* parent = nullptr) {
  Task* task = addTask(parent, onFrame, onFinish, priority);
  if (task) task->userData = const_cast<char*>(name);
  return task;
}

std::vector<std::string> frame() {
  ran.clear();
  runFrame();
  return ran;
}

using Names = std::vector<std::string>;

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ran.clear();
    setBuiltInOperations(recordHead, recordTail);
    initScheduler();
  }
  // Ending the tasks may still record finish entries, which is why SetUp empties the list again.
  void TearDown() override {
    endAllTasks();
    setBuiltInOperations(nullptr, nullptr);
  }
};

TEST_F(SchedulerTest, StartsWithHeadAndTailOnly) {
  const TaskScheduler* s = scheduler();
  EXPECT_EQ(s->taskCount, 2);
  EXPECT_EQ(s->head, &s->slots[0]);
  EXPECT_EQ(s->tail, &s->slots[1]);
  EXPECT_EQ(s->head->next, s->tail);
  EXPECT_EQ(s->tail->prev, s->head);
  EXPECT_EQ(s->head->priority, 1);
  EXPECT_EQ(s->tail->priority, 12);
  EXPECT_EQ(s->slots[2].state, TaskFree);
  EXPECT_EQ(frame(), (Names{"head", "tail"}));
}

// Equal priorities also hold against the head: f1 shares its priority 1, arrives later and so runs
// after it.
TEST_F(SchedulerTest, RunsByPriorityAndEqualsInOrderOfArrival) {
  add("a5", 5);
  add("b3", 3);
  add("c5", 5);
  add("d3", 3);
  add("e11", 11);
  add("f1", 1);
  EXPECT_EQ(frame(), (Names{"head", "f1", "b3", "d3", "a5", "c5", "e11", "tail"}));
  EXPECT_EQ(scheduler()->taskCount, 8);
  // The list itself is ordered and doubly linked.
  for (Task* t = headTask(); t->next; t = t->next) {
    EXPECT_LE(t->priority, t->next->priority);
    EXPECT_EQ(t->next->prev, t);
  }
}

// Records first, because endTask calls the finish operation at once and its entry must come
// second.
void endSelf(Task* task) {
  record(task);
  endTask(task);
}

// Callers keep to 1..11; a task outside that range still lands between the head and the tail.
TEST_F(SchedulerTest, OutOfRangePriorityStaysBetweenHeadAndTail) {
  add("one", 1);
  add("thirteen", 13);
  add("zero", 0);
  add("minus", -5);
  EXPECT_EQ(frame(), (Names{"head", "minus", "zero", "one", "thirteen", "tail"}));
  EXPECT_EQ(headTask()->prev, nullptr);
  EXPECT_EQ(tailTask()->next, nullptr);
}

TEST_F(SchedulerTest, TaskEndingItselfFinishesAtOnceAndFreesItsSlotAfterTheFrame) {
  Task* parent = add("parent", 2);
  Task* self = add("self", 4, endSelf, recordFinish, parent);
  add("after", 6);
  EXPECT_EQ(parent->childCount, 1);
  // "after" still runs although the task before it has just ended: the slot is unlinked only once
  // the walk is over.
  EXPECT_EQ(frame(), (Names{"head", "parent", "self", "finish self", "after", "tail"}));
  EXPECT_EQ(parent->childCount, 0);
  EXPECT_EQ(self->state, TaskFree);
  EXPECT_EQ(scheduler()->taskCount, 4);
  EXPECT_EQ(frame(), (Names{"head", "parent", "after", "tail"}));
  // The freed slot is the first free one again.
  EXPECT_EQ(add("again", 3), self);
}

TEST_F(SchedulerTest, EndingATaskWithoutFinishOrParentOnlyChangesItsState) {
  Task* task = add("plain", 5, record, nullptr);
  endTask(task);
  EXPECT_EQ(task->state, TaskFinishing);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(scheduler()->taskCount, 3);  // still linked until the end of the frame
  // A finishing task is passed over, so "plain" does not run even though it was still linked when
  // the frame began.
  EXPECT_EQ(frame(), (Names{"head", "tail"}));
  EXPECT_EQ(scheduler()->taskCount, 2);
}

void idle(Task*) { ran.emplace_back("idle"); }

// Like the scenario start: adds a task behind the head, then never does it again.
void addDuringFirstFrame(Task* head) {
  ran.emplace_back("head");
  add("scenario", 2);
  setTaskFrame(head, idle);
}

TEST_F(SchedulerTest, TaskAddedByTheHeadsFirstFrameRunsInThatFrame) {
  // The fixture has already started a scheduler with the usual head, so that one is ended before
  // another head operation is set.
  endAllTasks();
  setBuiltInOperations(addDuringFirstFrame, recordTail);
  initScheduler();
  EXPECT_EQ(frame(), (Names{"head", "scenario", "tail"}));
  EXPECT_EQ(frame(), (Names{"idle", "scenario", "tail"}));
}

void addAheadAndBehind(Task* task) {
  record(task);
  add("ahead", 3);
  add("behind", 7);
  // Swaps itself out so that the two tasks are added once, not in each frame.
  setTaskFrame(task, record);
}

TEST_F(SchedulerTest, TaskAddedBehindRunsThisFrameAndAheadNextFrame) {
  add("middle", 5, addAheadAndBehind);
  // The walk follows the list as it stands: "behind" (7) is linked after the running task (5) and
  // is still reached, while "ahead" (3) lies where the walk has already been.
  EXPECT_EQ(frame(), (Names{"head", "middle", "behind", "tail"}));
  EXPECT_EQ(frame(), (Names{"head", "ahead", "middle", "behind", "tail"}));
}

void renamed(Task*) { ran.emplace_back("renamed"); }

void replaceSelf(Task* task) {
  record(task);
  setTaskFrame(task, nullptr);  // changes nothing
  setTaskFrame(task, renamed);
}

TEST_F(SchedulerTest, ReplacedOperationTakesEffectNextFrame) {
  add("first", 5, replaceSelf);
  EXPECT_EQ(frame(), (Names{"head", "first", "tail"}));
  EXPECT_EQ(frame(), (Names{"head", "renamed", "tail"}));
}

TEST_F(SchedulerTest, FullTableRefusesTheNextTask) {
  std::vector<Task*> added;
  // The head and the tail hold two of the slots. Priorities cycle through 1 to 11, so insertions
  // land all over the list.
  for (int i = 0; i < kTaskSlots - 2; ++i) {
    Task* task = addTask(nullptr, nullptr, nullptr, 1 + i % 11);
    ASSERT_NE(task, nullptr) << i;
    added.push_back(task);
  }
  EXPECT_EQ(scheduler()->taskCount, kTaskSlots);
  EXPECT_EQ(addTask(nullptr, record, nullptr, 5), nullptr);
  EXPECT_EQ(scheduler()->taskCount, kTaskSlots);
  // Every slot is linked once, in priority order.
  int linked = 0;
  for (Task* t = headTask(); t; t = t->next) {
    ++linked;
    if (t->next) {
      EXPECT_LE(t->priority, t->next->priority);
    }
  }
  EXPECT_EQ(linked, kTaskSlots);

  // With the table full this is the only slot to come free, so the next task must get exactly it.
  // The frame between is needed because the slot is released at its end.
  endTask(added[100]);
  runFrame();
  EXPECT_EQ(addTask(nullptr, nullptr, nullptr, 5), added[100]);
}

// Adds an extra entry if the context has gone too early, which makes the comparison of the whole
// list fail.
void checkContextAlive(Task* task) {
  recordFinish(task);
  if (engineAbsent()) ran.emplace_back("context already gone");
}

// The head's finish takes the context down, so ordinary tasks must finish before it; the tail's
// finish runs when the context is already gone.
void recordHeadFinish(Task* head) {
  ran.emplace_back("finish head");
  destroyEngineContext(head);
}

void recordTailFinish(Task*) { ran.emplace_back("finish tail"); }

TEST_F(SchedulerTest, EndAllTasksFinishesInListOrderThenHeadThenTail) {
  headTask()->onFinish = recordHeadFinish;
  tailTask()->onFinish = recordTailFinish;
  add("late", 9, record, checkContextAlive);
  add("early", 2, record, checkContextAlive);
  Task* gone = add("gone", 5);
  add("plain", 5, record, nullptr);
  // Its finish runs here and is cleared from the list below; endAllTasks must not run it a second
  // time.
  endTask(gone);
  ran.clear();
  ASSERT_FALSE(engineAbsent());
  endAllTasks();
  EXPECT_EQ(ran, (Names{"finish early", "finish late", "finish head", "finish tail"}));
  EXPECT_TRUE(engineAbsent());
  EXPECT_EQ(scheduler()->taskCount, 2);
  EXPECT_EQ(headTask()->next, tailTask());
  EXPECT_EQ(tailTask()->prev, headTask());
  // The finish operations are dropped once run, so a repeated call, such as the one in TearDown,
  // does not destroy the context twice.
  EXPECT_EQ(headTask()->onFinish, nullptr);
  // A second call finds nothing left to finish.
  ran.clear();
  endAllTasks();
  EXPECT_TRUE(ran.empty());
}

}  // namespace
