// CFUserNotification: alerts with up to three buttons, posted at once and
// answered later.
//
// CFUserNotificationCreate shows the alert and returns without waiting;
// CFUserNotificationReceiveResponse waits for the answer. The alert stays up
// when its notification is released, as a posted alert is never withdrawn; only
// its own time-out takes it down (answered as cancelled).
//
// Alerts reach the screen through a presenter (CFUserNotificationDetail,
// below): the AppKit layer registers one with Qt dialogs when the program has
// a QApplication; without one, a headless presenter answers as programmed
// (the default button unless told otherwise), so tools and tests never block
// on a dialog nobody sees.
//
// Differs from the platform: main thread only; the dictionary's text keys are
// read as single strings (no arrays of texts, no text fields, pop-ups or check
// boxes); option flags other than the alert level are passed to the presenter
// and otherwise ignored.
#pragma once

#include "Platform/CoreFoundation/CFDictionary.h"
#include "Platform/CoreFoundation/CFString.h"
#include "Platform/CoreFoundation/MacTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CFUserNotificationDetail {
struct State;
}

class CFUserNotification : public NSObject {
    NS_DECLARE_CLASS(CFUserNotification, NSObject)
public:
    explicit CFUserNotification(std::shared_ptr<CFUserNotificationDetail::State> state);
    CFTypeID cfTypeID() const override;
    CFUserNotificationDetail::State& state() const { return *m_state; }

protected:
    ~CFUserNotification() override;

private:
    std::shared_ptr<CFUserNotificationDetail::State> m_state;
};

using CFUserNotificationRef = CFUserNotification*;

// The dictionary keys (values: CFStrings; the icon: a CFURL).
extern const CFStringRef kCFUserNotificationAlertHeaderKey;
extern const CFStringRef kCFUserNotificationAlertMessageKey;
extern const CFStringRef kCFUserNotificationDefaultButtonTitleKey;
extern const CFStringRef kCFUserNotificationAlternateButtonTitleKey;
extern const CFStringRef kCFUserNotificationOtherButtonTitleKey;
extern const CFStringRef kCFUserNotificationIconURLKey;

// Alert levels: the low two bits of the option flags.
enum : CFOptionFlags {
    kCFUserNotificationStopAlertLevel = 0,
    kCFUserNotificationNoteAlertLevel = 1,
    kCFUserNotificationCautionAlertLevel = 2,
    kCFUserNotificationPlainAlertLevel = 3,
};

// Responses: the low two bits of the response flags.
enum : CFOptionFlags {
    kCFUserNotificationDefaultResponse = 0,
    kCFUserNotificationAlternateResponse = 1,
    kCFUserNotificationOtherResponse = 2,
    kCFUserNotificationCancelResponse = 3,
};

CFTypeID CFUserNotificationGetTypeID();

// +1. Shows the alert described by `dictionary` (read at once) and returns.
// A `timeout` above 0 takes the alert down after that many seconds, answered
// with kCFUserNotificationCancelResponse; 0 never times out. *error (may be
// nil) gets 0, or -1 with a nil result when there is no dictionary.
CFUserNotificationRef CFUserNotificationCreate(CFAllocatorRef allocator, CFTimeInterval timeout, CFOptionFlags flags,
                                               SInt32* error, CFDictionaryRef dictionary);

// Waits for the answer: without limit for a `timeout` of 0, else at most that
// many seconds. Answers 0 with the response in *responseFlags (may be nil), or
// -1 when no answer came in time (*responseFlags untouched). A nil
// notification answers -1 with kCFUserNotificationCancelResponse, so a caller
// that reads the flags anyway sees a cancelled alert. While it waits, the main
// loop's timers are held back and fire after the answer (CFRunLoopDetail's
// modal session), as they would on the platform's blocked thread. Without a
// QCoreApplication there is no loop to wait in: only an answer already given
// comes back.
SInt32 CFUserNotificationReceiveResponse(CFUserNotificationRef userNotification, CFTimeInterval timeout,
                                         CFOptionFlags* responseFlags);

namespace CFUserNotificationDetail {

// Not platform calls: how an alert reaches the user.

// What an alert shows; an absent key stays empty (nullopt), unlike an empty text.
struct Alert {
    uint64_t id = 0;   // unique in the process
    CFOptionFlags flags = 0;   // the alert level in the low two bits
    std::optional<std::string> header;
    std::optional<std::string> message;
    std::optional<std::string> defaultButton;
    std::optional<std::string> alternateButton;
    std::optional<std::string> otherButton;
    std::optional<std::string> iconURL;   // the URL's text
    CFOptionFlags level() const { return flags & 3; }
};

// Takes the response flags of one alert. Main thread; calls after the first,
// and calls for an alert that timed out, are ignored.
using Respond = std::function<void(CFOptionFlags response)>;

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the alert and returns without waiting. The user's answer goes to
    // `respond`, on the main thread; it may be called before present returns.
    // With no default title, the alert still has a default button of the
    // presenter's own ("OK").
    virtual void present(const Alert& alert, Respond respond) = 0;
    // The alert timed out: take it down without answering. Unknown and already
    // answered ids are ignored.
    virtual void withdraw(uint64_t id) = 0;
};

// The presenter alerts go to now: the one set, else the headless one.
Presenter& presenter();
// Not owned; nil restores the headless presenter. A presenter unsets itself
// before it goes away.
void setPresenter(Presenter* presenter);

// Answers alerts without showing them, and remembers each one.
class HeadlessPresenter final : public Presenter {
public:
    static HeadlessPresenter& shared();

    // Asked once for each alert as it is posted: a response, or nullopt to
    // leave it unanswered (see answerPending). Nil answers the default button.
    using Responder = std::function<std::optional<CFOptionFlags>(const Alert&)>;
    void setResponder(Responder responder);
    // Answers the oldest unanswered alert, as a late click would; false when none waits.
    bool answerPending(CFOptionFlags response);
    // Every alert posted since the last reset, oldest first.
    const std::vector<Alert>& shown() const { return m_shown; }
    // Forgets the alerts (unanswered ones are never answered) and the responder.
    void reset();

    void present(const Alert& alert, Respond respond) override;
    void withdraw(uint64_t id) override;

private:
    struct Waiting {
        uint64_t id;
        Respond respond;
    };
    Responder m_responder;
    std::vector<Alert> m_shown;
    std::vector<Waiting> m_waiting;
};

}   // namespace CFUserNotificationDetail
