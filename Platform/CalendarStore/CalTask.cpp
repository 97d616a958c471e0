#include "Platform/CalendarStore/CalTask.h"

NS_DEFINE_CLASS(CalTask, CalCalendarItem)

using CalendarStoreDetail::assign;

CalTask* CalTask::task()
{
    return NSAutorelease(new CalTask);
}

void CalTask::setDueDate(NSDate* date)
{
    assign(m_dueDate, date);
}

void CalTask::setCompletedDate(NSDate* date)
{
    assign(m_completedDate, date);
}

void CalTask::dealloc()
{
    NSRelease(m_dueDate);
    NSRelease(m_completedDate);
    CalCalendarItem::dealloc();
}
