// The task scheduler. Every task lives in one slot of a static table and, while in use, in
// one doubly linked list ordered by priority between the built-in head and tail. A frame calls
// the head's operation, then every active task in list order, then the tail's operation, and
// finally unlinks the tasks that ended during the frame, so that a task may end, add or
// re-program tasks (itself included) from inside its own operation without breaking the walk.
// Nothing here allocates: adding a task takes the first free slot in table order.
//
// Each frame also gathers when the next one has work (nextFrameDue): the earliest wake a task
// asked for, and whether any task changed; the main loop sleeps until then when nothing is due.
#include "core/scheduler.h"

#include <algorithm>
#include <cassert>

#include "core/engine_clock.h"
#include "core/engine_context.h"

namespace {

TaskScheduler table;

// What the built-in tasks start with: nothing, until the program's entry registers what runs
// on top (the scenario's start for the head, the presenting of frames for the tail).
TaskOperation headStartOperation = taskIdle;
TaskOperation tailStartOperation = taskIdle;

// What the last frame left for the next: the earliest wake asked for, and whether a task was
// added, ended or re-programmed.
uint32_t wakeTicks = kNeverTicks;
bool tasksChanged = false;
DueTimeSource dueTimeSource = nullptr;

void clearSlot(Task* task) {
  task->state = TaskFree;
  task->childCount = 0;
  task->parent = nullptr;
  task->prev = nullptr;
  task->next = nullptr;
  task->userData = nullptr;
  task->onFrame = nullptr;
  task->onFinish = nullptr;
}

void setBuiltIn(Task* task, int priority, TaskOperation onFrame, TaskOperation onFinish) {
  task->state = TaskBuiltIn;
  task->priority = priority;
  task->onFrame = onFrame;
  task->onFinish = onFinish;
}

// Links task in before the first task of greater priority, so it follows its equals. The walk
// starts behind the head and stops at the tail at the latest, so even a priority outside 1..11
// (a caller's mistake) keeps the task between the two.
void linkByPriority(Task* task) {
  Task* at = table.head->next;
  while (at->next && at->priority <= task->priority) at = at->next;
  task->prev = at->prev;
  task->next = at;
  at->prev->next = task;
  at->prev = task;
}

void unlinkFinished() {
  Task* task = table.head;
  while (task) {
    Task* next = task->next;
    if (task->state == TaskFinishing) {
      // Only added tasks finish, and they always lie between the head and the tail; the
      // check keeps a release build from following a broken link all the same.
      assert(task->prev && task->next);
      if (task->prev && task->next) {
        task->prev->next = task->next;
        task->next->prev = task->prev;
      }
      clearSlot(task);
      --table.taskCount;
    }
    task = next;
  }
}

void finishBuiltIn(Task* task) {
  TaskOperation finish = task->onFinish;
  task->onFinish = nullptr;
  if (finish) finish(task);
}

}  // namespace

void initScheduler() {
  table.taskCount = 0;
  for (Task& slot : table.slots) clearSlot(&slot);
  table.head = &table.slots[0];
  table.tail = &table.slots[1];

  setBuiltIn(table.head, 1, headStartOperation, destroyEngineContext);
  table.head->next = table.tail;
  table.taskCount = 1;
  setBuiltIn(table.tail, 12, tailStartOperation, taskIdle);
  table.tail->prev = table.head;
  table.taskCount = 2;
  wakeTicks = kNeverTicks;
  tasksChanged = true;

  createEngineContext();
}

Task* addTask(Task* parent, TaskOperation onFrame, TaskOperation onFinish, int priority) {
  Task* task = nullptr;
  for (Task& slot : table.slots) {
    if (slot.state == TaskFree) {
      task = &slot;
      break;
    }
  }
  if (!task) return nullptr;
  task->childCount = 0;
  task->state = TaskActive;
  task->parent = parent;
  if (parent) ++parent->childCount;
  task->onFrame = onFrame;
  task->onFinish = onFinish;
  task->priority = priority;
  task->userData = nullptr;
  linkByPriority(task);
  ++table.taskCount;
  tasksChanged = true;
  return task;
}

void endTask(Task* task) {
  if (task->onFinish) {
    TaskOperation finish = task->onFinish;
    // Cleared before the call, so a finish operation that ends its own task does not recur.
    task->onFinish = nullptr;
    finish(task);
  }
  if (task->parent) --task->parent->childCount;
  task->state = TaskFinishing;
  tasksChanged = true;
}

void setTaskFrame(Task* task, TaskOperation onFrame) {
  if (!onFrame || onFrame == task->onFrame) return;
  task->onFrame = onFrame;
  tasksChanged = true;
}

void runFrame() {
  if (!table.head) return;  // the scheduler was never set up
  wakeTicks = kNeverTicks;
  tasksChanged = false;
  if (table.head->onFrame) table.head->onFrame(table.head);
  for (Task* task = table.head; task; task = task->next) {
    if (task->state == TaskActive && task->onFrame) task->onFrame(task);
  }
  if (table.tail->onFrame) table.tail->onFrame(table.tail);
  unlinkFinished();
}

void endAllTasks() {
  if (!table.head) return;
  for (Task* task = table.head; task; task = task->next) {
    if (task->state == TaskActive) endTask(task);
  }
  // The head goes before the tail: its finish releases the engine context.
  finishBuiltIn(table.head);
  finishBuiltIn(table.tail);
  unlinkFinished();
}

Task* headTask() { return table.head; }
Task* tailTask() { return table.tail; }
const TaskScheduler* scheduler() { return &table; }

void setBuiltInOperations(TaskOperation headStart, TaskOperation tailStart) {
  headStartOperation = headStart ? headStart : taskIdle;
  tailStartOperation = tailStart ? tailStart : taskIdle;
}

void taskIdle(Task*) {}

void wakeFrameAt(uint32_t ticks) { wakeTicks = std::min(wakeTicks, ticks); }

uint32_t nextFrameDue() {
  if (tasksChanged) return kFrameDueNow;
  uint32_t due = wakeTicks;
  if (dueTimeSource) due = std::min(due, dueTimeSource());
  return due;
}

void setDueTimeSource(DueTimeSource source) { dueTimeSource = source; }
