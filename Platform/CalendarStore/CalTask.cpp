/*
 * Adds priority, due date and completion to the common item. The completed flag and the completion
 * date are set independently, neither changing the other.
 */
#include "Platform/CalendarStore/CalTask.h"

#include "Platform/CoreFoundation/RetainedSlot.h"

NS_DEFINE_CLASS(CalTask, CalCalendarItem)

CalTask* CalTask::task()
{
    return NSAutorelease(new CalTask);
}

void CalTask::setDueDate(NSDate* date)
{
    assignRetained(m_dueDate, date);
}

void CalTask::setCompletedDate(NSDate* date)
{
    assignRetained(m_completedDate, date);
}

void CalTask::dealloc()
{
    NSRelease(m_dueDate);
    NSRelease(m_completedDate);
    CalCalendarItem::dealloc();
}
