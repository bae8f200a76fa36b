/*
 * Keeps one current context per thread, swapped in by a scope around a coroutine's resumption and
 * put back afterwards.
 */
#include "core/platform/task_context.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace verdane {
namespace {

thread_local std::shared_ptr<TaskContext> currentContext;

}  // namespace

const std::shared_ptr<TaskContext>& TaskContext::current() { return currentContext; }

// Nested scopes unwind like a stack, so they must end in reverse order.
TaskContext::Scope::Scope(std::shared_ptr<TaskContext> context) : previous_(std::move(currentContext)) {
    currentContext = std::move(context);
}

TaskContext::Scope::~Scope() { currentContext = std::move(previous_); }

void TaskContext::resume(const std::shared_ptr<TaskContext>& context, std::coroutine_handle<> waiter) {
    Scope scope(context);
    waiter.resume();
}

void TaskContext::resumeLater(std::shared_ptr<TaskContext> context, std::coroutine_handle<> waiter) {
    // The queued call runs in the application object's thread and holds the context until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [context = std::move(context), waiter] { resume(context, waiter); },
        Qt::QueuedConnection);
}

}  // namespace verdane
