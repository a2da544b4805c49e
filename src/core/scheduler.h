// The cooperative task scheduler: a static table of 512 task slots kept in one doubly linked
// list ordered by priority, between a built-in head (priority 1) and tail (priority 12). A
// task changes its behaviour from frame to frame by replacing its own per-frame operation.
#pragma once

#include <cstdint>

struct Task;
using TaskOperation = void (*)(Task* task);

enum TaskState { TaskBuiltIn = 0, TaskActive = 1, TaskFree = 2, TaskFinishing = 3 };

struct Task {
  int state;
  int priority;
  int childCount;
  Task* parent;
  Task* prev;
  Task* next;
  void* userData;
  TaskOperation onFrame;
  TaskOperation onFinish;
};

constexpr int kTaskSlots = 512;

struct TaskScheduler {
  Task slots[kTaskSlots];
  Task* head;
  Task* tail;
  int taskCount;
};

// Sets up the table and the built-in tasks, then makes the engine context.
void initScheduler();
// A new task behind all tasks of equal or lower priority, or null when no slot is free.
Task* addTask(Task* parent, TaskOperation onFrame, TaskOperation onFinish, int priority);
void endTask(Task* task);
// Null leaves the operation unchanged.
void setTaskFrame(Task* task, TaskOperation onFrame);
void runFrame();
void endAllTasks();
Task* headTask();
Task* tailTask();
const TaskScheduler* scheduler();

// The operations the built-in tasks start with, registered by the program's entry: the head's
// first frame starts what runs on top, the tail's ends every frame. A null argument registers
// taskIdle. Takes effect at the next initScheduler.
void setBuiltInOperations(TaskOperation headStart, TaskOperation tailStart);
// A frame operation that does nothing: what a built-in task runs once its start is done.
void taskIdle(Task* task);

// When the next frame has work, for a main loop that sleeps while none has. A task that waits
// for a time notes it during its frame with wakeFrameAt; the registered due-time source (when
// the picture next steps a crossfade or an animation) is asked as well; and a frame in which a
// task was added, ended or given a new operation makes the next frame due at once, since a
// new state may act without any event. Input needs no note: every event brings a frame.
void wakeFrameAt(uint32_t ticks);
// What nextFrameDue answers when the next frame is due at once.
constexpr uint32_t kFrameDueNow = 0;
// The earliest engine tick at which a frame has work, as the last frame left things:
// kFrameDueNow, a tick, or kNeverTicks when only an event can give a frame work.
uint32_t nextFrameDue();
// Registers what tells when the picture next needs a frame (null: nothing does). It answers
// as nextFrameDue does, and is asked by it.
using DueTimeSource = uint32_t (*)();
void setDueTimeSource(DueTimeSource source);
