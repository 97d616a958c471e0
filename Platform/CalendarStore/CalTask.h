// CalTask: one task (an iCalendar VTODO).
//
// The priority is the file's PRIORITY number as written, 0 (none) to 9: the
// platform's own tasks use 1 (high), 5 (medium) and 9 (low), but a task from
// another program may carry any of 1 to 9, and the store passes it on as it
// is. A task counts as completed when it has a COMPLETED date, the status
// COMPLETED, or 100 percent complete.
#pragma once

#include "Platform/CalendarStore/CalCalendarItem.h"
#include "Platform/CoreFoundation/NSDate.h"

using CalPriority = NSUInteger;
constexpr CalPriority CalPriorityNone = 0;
constexpr CalPriority CalPriorityHigh = 1;
constexpr CalPriority CalPriorityMedium = 5;
constexpr CalPriority CalPriorityLow = 9;

class CalTask : public CalCalendarItem {
    NS_DECLARE_CLASS(CalTask, CalCalendarItem)
public:
    CalTask() = default;
    static CalTask* task();   // autoreleased, every property nil, NO or 0

    CalPriority priority() const { return m_priority; }
    NSDate* dueDate() const { return m_dueDate; }
    BOOL isCompleted() const { return m_isCompleted; }
    NSDate* completedDate() const { return m_completedDate; }

    void setPriority(CalPriority priority) { m_priority = priority; }
    void setDueDate(NSDate* date);
    void setIsCompleted(BOOL completed) { m_isCompleted = completed; }
    void setCompletedDate(NSDate* date);

protected:
    void dealloc() override;

private:
    CalPriority m_priority = CalPriorityNone;
    NSDate* m_dueDate = nullptr;
    BOOL m_isCompleted = NO;
    NSDate* m_completedDate = nullptr;
};
