/*
 * Posts alerts through a replaceable presenter and collects their answers. Creating a notification
 * fills a State, hands its alert to the current presenter with a callback, and may start a
 * time-out; callback and time-out both end in State::answer, where the first one wins. Receiving a
 * response reads that State, running a nested event loop first if no answer is there yet. State
 * has no lock, so all of this relies on running on one thread.
 */
#include "Platform/CoreFoundation/CFUserNotification.h"

#include "Platform/CoreFoundation/CFRunLoop.h"
#include "Platform/CoreFoundation/CFURL.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace CFUserNotificationDetail;

// The platform's key texts.
const CFStringRef kCFUserNotificationAlertHeaderKey = "AlertHeader"_cf;
const CFStringRef kCFUserNotificationAlertMessageKey = "AlertMessage"_cf;
const CFStringRef kCFUserNotificationDefaultButtonTitleKey = "DefaultButtonTitle"_cf;
const CFStringRef kCFUserNotificationAlternateButtonTitleKey = "AlternateButtonTitle"_cf;
const CFStringRef kCFUserNotificationOtherButtonTitleKey = "OtherButtonTitle"_cf;
const CFStringRef kCFUserNotificationIconURLKey = "IconURL"_cf;

NS_DEFINE_CLASS(CFUserNotification, NSObject)

struct CFUserNotificationDetail::State {
    Alert alert;
    bool answered = false;
    CFOptionFlags response = kCFUserNotificationCancelResponse;
    // One loop for each receive call now waiting, more than one when such calls nest. They live on
    // the callers' stacks and are not owned here.
    std::vector<QEventLoop*> waiters;

    void answer(CFOptionFlags flags)
    {
        if (answered)
            return;
        answered = true;
        response = flags;
        // quit merely asks a loop to return. Each waiter removes itself once its exec is over, so
        // the vector does not change during this walk.
        for (QEventLoop* loop : waiters)
            loop->quit();
    }
};

CFUserNotification::CFUserNotification(std::shared_ptr<State> state) : m_state(std::move(state)) {}

CFUserNotification::~CFUserNotification() = default;

CFTypeID CFUserNotification::cfTypeID() const
{
    return kCFTypeIDUserNotification;
}

CFTypeID CFUserNotificationGetTypeID()
{
    return kCFTypeIDUserNotification;
}

namespace {

// A missing key and a value that is neither string nor URL both give nullopt, while an empty
// string gives an empty text.
std::optional<std::string> textOf(CFDictionaryRef dictionary, CFStringRef key)
{
    auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(dictionary, key));
    if (!value)
        return std::nullopt;
    // The type id is tested before each cast because static_cast checks nothing itself.
    if (CFGetTypeID(value) == CFStringGetTypeID())
        return static_cast<CFStringRef>(value)->qString().toStdString();
    if (CFGetTypeID(value) == CFURLGetTypeID())
        return CFURLGetString(static_cast<CFURLRef>(value))->qString().toStdString();
    return std::nullopt;
}

Presenter* g_presenter = nullptr;

// Ends a modal session however the wait is left.
struct ModalSession {
    ModalSession() { CFRunLoopDetail::beginModalSession(); }
    ~ModalSession() { CFRunLoopDetail::endModalSession(); }
    // A copy would end the same session twice.
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;
};

int milliseconds(CFTimeInterval seconds)
{
    // Rounds up so that a tiny positive wait does not become 0: 0.0004 s is 0.4 ms and gives 1.
    // The cap keeps the value within a 32-bit int; 2.0e9 ms is about 23 days.
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 2.0e9));
}

}   // namespace

CFUserNotificationRef CFUserNotificationCreate(CFAllocatorRef, CFTimeInterval timeout, CFOptionFlags flags,
                                               SInt32* error, CFDictionaryRef dictionary)
{
    if (error)
        *error = dictionary ? 0 : -1;
    if (!dictionary)
        return nullptr;

    // A plain counter, which relies on the single thread. The first id is 1, so 0 marks an Alert
    // that was not posted.
    static uint64_t lastId = 0;
    auto state = std::make_shared<State>();
    Alert& alert = state->alert;
    alert.id = ++lastId;
    alert.flags = flags;
    alert.header = textOf(dictionary, kCFUserNotificationAlertHeaderKey);
    alert.message = textOf(dictionary, kCFUserNotificationAlertMessageKey);
    alert.defaultButton = textOf(dictionary, kCFUserNotificationDefaultButtonTitleKey);
    alert.alternateButton = textOf(dictionary, kCFUserNotificationAlternateButtonTitleKey);
    alert.otherButton = textOf(dictionary, kCFUserNotificationOtherButtonTitleKey);
    alert.iconURL = textOf(dictionary, kCFUserNotificationIconURLKey);

    auto* notification = new CFUserNotification(state);
    // The presenter holds the alert weakly: an answer after the notification
    // is gone goes nowhere, and the alert itself stays up.
    std::weak_ptr<State> weak = state;
    // present may call back before it returns. That works because the alert is complete and the
    // local shared_ptr still holds the State; the answer is stored, and a later receive call
    // returns without waiting.
    presenter().present(alert, [weak](CFOptionFlags response) {
        if (auto s = weak.lock())
            s->answer(response);
    });

    // The time-out belongs to the alert, not to the notification object, so
    // it takes the alert down even after the notification is released.
    if (timeout > 0 && QCoreApplication::instance()) {
        // Copied out because the State may be gone when the timer fires, and withdraw still needs
        // the id.
        uint64_t id = alert.id;
        // With the application object as context, the timer's callback is dropped if the
        // application goes first.
        QTimer::singleShot(milliseconds(timeout), QCoreApplication::instance(), [weak, id] {
            // If the State is gone, nobody can tell here whether the alert was answered, so
            // withdraw is called anyway; it ignores ids that were.
            auto s = weak.lock();
            if (s && s->answered)
                return;
            presenter().withdraw(id);
            if (s)
                s->answer(kCFUserNotificationCancelResponse);
        });
    }
    return notification;
}

SInt32 CFUserNotificationReceiveResponse(CFUserNotificationRef userNotification, CFTimeInterval timeout,
                                         CFOptionFlags* responseFlags)
{
    if (!userNotification) {
        if (responseFlags)
            *responseFlags = kCFUserNotificationCancelResponse;
        return -1;
    }
    NSRetain(userNotification);   // whatever runs while we wait cannot free it under us
    State& state = userNotification->state();
    // An answer already given must skip the wait: State::answer quits the loops waiting at that
    // moment and does nothing on later calls, so a loop started afterwards would not be ended by
    // it.
    if (!state.answered && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer limit;
        // With 0 or less the timer never starts, and the loop runs until an answer or the
        // application's own quit ends it.
        if (timeout > 0) {
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            limit.start(milliseconds(timeout));
        }
        state.waiters.push_back(&loop);
        {
            ModalSession session;
            loop.exec();
        }
        // The loop is about to be destroyed. After a wait that ran out, a pointer left here would
        // be used by a later answer.
        state.waiters.erase(std::find(state.waiters.begin(), state.waiters.end(), &loop));
    }
    SInt32 result = -1;
    // Judged by the State and not by how the loop ended, so a time limit or an application quit
    // without an answer gives -1.
    if (state.answered) {
        if (responseFlags)
            *responseFlags = state.response;
        result = 0;
    }
    // This may free the notification and its State, so the result and flags are read out
    // beforehand.
    NSRelease(userNotification);
    return result;
}

// --- Presenters -------------------------------------------------------------

Presenter& CFUserNotificationDetail::presenter()
{
    // Looked up on each call, so a change of presenter takes effect from the next alert or
    // withdrawal.
    return g_presenter ? *g_presenter : HeadlessPresenter::shared();
}

void CFUserNotificationDetail::setPresenter(Presenter* presenter)
{
    g_presenter = presenter;
}

HeadlessPresenter& HeadlessPresenter::shared()
{
    static HeadlessPresenter* shared = new HeadlessPresenter;   // outlives every alert
    return *shared;
}

void HeadlessPresenter::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

void HeadlessPresenter::present(const Alert& alert, Respond respond)
{
    // Recorded before the responder is asked, so the responder already finds this alert in
    // shown().
    m_shown.push_back(alert);
    std::optional<CFOptionFlags> response =
        m_responder ? m_responder(alert) : std::optional<CFOptionFlags>(kCFUserNotificationDefaultResponse);
    if (response)
        respond(*response);
    else
        m_waiting.push_back({alert.id, std::move(respond)});
}

void HeadlessPresenter::withdraw(uint64_t id)
{
    // Drops the callback uncalled; the time-out in CFUserNotificationCreate records the cancel
    // itself.
    std::erase_if(m_waiting, [id](const Waiting& w) { return w.id == id; });
}

bool HeadlessPresenter::answerPending(CFOptionFlags response)
{
    if (m_waiting.empty())
        return false;
    // The front entry is the oldest. It is moved out and erased before the call, so whatever the
    // callback sets off may change m_waiting without destroying the callback as it runs.
    Respond respond = std::move(m_waiting.front().respond);
    m_waiting.erase(m_waiting.begin());
    respond(response);
    return true;
}

void HeadlessPresenter::reset()
{
    m_responder = nullptr;
    m_shown.clear();
    // Time-outs already started keep running: their withdraw then finds no entry, and a
    // notification still alive is answered as cancelled.
    m_waiting.clear();
}
