// The calendar store: the user's calendars, events and tasks, read from
// iCalendar files through libical. Covered: the calendar list with titles, an
// event query over a time range with recurrences expanded (RRULE, RDATE,
// EXDATE and overridden instances, an override with RANGE=THISANDFUTURE
// changing every later instance too; the rules by the store itself,
// RecurrenceExpansion.h), and task queries. An instance that such an override
// moves into the range from outside it is not found. See CalCalendarStore.h for the
// folder layout and where this differs from the platform, CalQueryLimits.h for
// the bounds of a query.
#pragma once

#include "Platform/CalendarStore/CalAttendee.h"
#include "Platform/CalendarStore/CalCalendar.h"
#include "Platform/CalendarStore/CalCalendarStore.h"
#include "Platform/CalendarStore/CalEvent.h"
#include "Platform/CalendarStore/CalQueryLimits.h"
#include "Platform/CalendarStore/CalTask.h"
