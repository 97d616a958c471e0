// Hot keys as passive key grabs on the X11 root window. The connection opens
// on the first registration and then stays for the life of the process.
#include "Platform/Carbon/CarbonEventHandlers.h"
#include "Platform/CoreFoundation/CFRunLoop.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <vector>

namespace {

using KeySym = UInt32;

struct KeyName {
    UInt32 macKey;
    KeySym keysym;
};

// Mac virtual key codes (ANSI layout) and the X keysyms of the same keys.
constexpr KeyName kKeys[] = {
    {0x00, 'a'},
    {0x01, 's'},
    {0x02, 'd'},
    {0x03, 'f'},
    {0x04, 'h'},
    {0x05, 'g'},
    {0x06, 'z'},
    {0x07, 'x'},
    {0x08, 'c'},
    {0x09, 'v'},
    {0x0B, 'b'},
    {0x0C, 'q'},
    {0x0D, 'w'},
    {0x0E, 'e'},
    {0x0F, 'r'},
    {0x10, 'y'},
    {0x11, 't'},
    {0x12, '1'},
    {0x13, '2'},
    {0x14, '3'},
    {0x15, '4'},
    {0x16, '6'},
    {0x17, '5'},
    {0x18, '='},
    {0x19, '9'},
    {0x1A, '7'},
    {0x1B, '-'},
    {0x1C, '8'},
    {0x1D, '0'},
    {0x1E, ']'},
    {0x1F, 'o'},
    {0x20, 'u'},
    {0x21, '['},
    {0x22, 'i'},
    {0x23, 'p'},
    {0x25, 'l'},
    {0x26, 'j'},
    {0x27, '\''},
    {0x28, 'k'},
    {0x29, ';'},
    {0x2A, '\\'},
    {0x2B, ','},
    {0x2C, '/'},
    {0x2D, 'n'},
    {0x2E, 'm'},
    {0x2F, '.'},
    {0x31, ' '},
    {0x32, '`'},
    {0x24, 0xff0d},   // Return
    {0x30, 0xff09},   // Tab
    {0x33, 0xff08},   // Delete (backspace)
    {0x35, 0xff1b},   // Escape
    {0x72, 0xff6a},   // Help
    {0x73, 0xff50},   // Home
    {0x74, 0xff55},   // Page Up
    {0x75, 0xffff},   // Forward Delete
    {0x77, 0xff57},   // End
    {0x79, 0xff56},   // Page Down
    {0x7B, 0xff51},
    {0x7C, 0xff53},
    {0x7D, 0xff54},
    {0x7E, 0xff52},   // arrows: left, right, down, up
    // F1..F20 are XK_F1 + n.
    {0x7A, 0xffbe},
    {0x78, 0xffbf},
    {0x63, 0xffc0},
    {0x76, 0xffc1},
    {0x60, 0xffc2},
    {0x61, 0xffc3},
    {0x62, 0xffc4},
    {0x64, 0xffc5},
    {0x65, 0xffc6},
    {0x6D, 0xffc7},
    {0x67, 0xffc8},
    {0x6F, 0xffc9},
    {0x69, 0xffca},
    {0x6B, 0xffcb},
    {0x71, 0xffcc},
    {0x6A, 0xffcd},
    {0x40, 0xffce},
    {0x4F, 0xffcf},
    {0x50, 0xffd0},
    {0x5A, 0xffd1},
};

// 0 means no such key. It can serve as the mark only on the keysym side, since Mac key code 0 is
// the letter A.
KeySym keysymOf(UInt32 macKey)
{
    for (const KeyName& key : kKeys)
        if (key.macKey == macKey)
            return key.keysym;
    return 0;
}

// Command is Control as on the Mac under Qt, so Control goes to Super.
uint16_t xModifiers(UInt32 modifiers)
{
    // Command with Shift gives Control (4) and Shift (1), so 5.
    uint16_t mods = 0;
    if (modifiers & cmdKey)
        mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & controlKey)
        mods |= XCB_MOD_MASK_4;
    if (modifiers & optionKey)
        mods |= XCB_MOD_MASK_1;
    if (modifiers & shiftKey)
        mods |= XCB_MOD_MASK_SHIFT;
    return mods;
}

// CapsLock and NumLock (Mod2 on common keymaps) must not stop a hot key.
constexpr uint16_t kLockMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// X compares a grab's modifiers exactly, so each hot key needs one grab for every state of the two
// locks. Control+A is grabbed as Control, Control+Lock, Control+Mod2 and Control with both.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Each entry in m_grabs stands for a full set of lock variants held on the server. grab() adds an
// entry once the server has accepted them all, readEvents() matches incoming keys against the
// entries and reports the Mac codes, and ungrab() releases the set. A lost connection empties the
// list.
class X11HotKeys final : public CarbonEventsDetail::HotKeyBackend {
public:
    OSStatus grab(UInt32 keyCode, UInt32 modifiers) override
    {
        // Looked up before connecting, so a key missing from the table opens no connection.
        KeySym keysym = keysymOf(keyCode);
        if (!keysym)
            return eventHotKeyInvalidErr;
        if (!connect())
            return eventInternalErr;
        // The keycode depends on the server's keyboard mapping, so it can only be asked for once
        // connected.
        xcb_keycode_t code = keycodeOf(keysym);
        if (!code)
            return eventHotKeyInvalidErr;
        uint16_t mods = xModifiers(modifiers);
        OSStatus status = noErr;
        size_t grabbed = 0;
        for (uint16_t variant : kLockVariants) {
            // The checked form with xcb_request_check waits for the server's answer, so a refusal
            // is known here and does not turn up later among the events. Asynchronous modes keep
            // keyboard and pointer running while the key is held.
            xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, mods | variant, code,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                // The server answers with an access error when another client already holds the
                // combination.
                status = error->error_code == XCB_ACCESS ? eventHotKeyExistsErr : eventInternalErr;
                std::free(error);
                break;
            }
            ++grabbed;
        }
        // All variants or none: if the third is refused, grabbed is 2 and the first two are
        // released again.
        if (status != noErr) {
            for (size_t i = 0; i < grabbed; ++i)
                xcb_ungrab_key(m_connection, code, m_root, mods | kLockVariants[i]);
            sync();
            return status;
        }
        m_grabs.push_back({keyCode, modifiers, code, mods});
        return noErr;
    }

    // Both Mac values must equal those given to grab(); a combination not in the list is ignored.
    void ungrab(UInt32 keyCode, UInt32 modifiers) override
    {
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
            if (it->macKey != keyCode || it->macModifiers != modifiers)
                continue;
            if (m_connection) {
                for (uint16_t variant : kLockVariants)
                    xcb_ungrab_key(m_connection, it->code, m_root, it->mods | variant);
                sync();
            }
            // Erasing invalidates the iterator, so the loop must end here.
            m_grabs.erase(it);
            return;
        }
    }

private:
    // The Mac values identify the hot key to callers. The keycode and X modifiers are kept as they
    // were grabbed, so the release names the same key even if the keyboard mapping has changed
    // since.
    struct Grab {
        UInt32 macKey;
        UInt32 macModifiers;
        xcb_keycode_t code;
        uint16_t mods;
    };

    // Waits until the server has done our requests, so that a released
    // combination is free for other clients when this returns.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // Keeps a working connection, and replaces a broken one after clearing what belonged to it.
    // The members are set only once every check has passed, so a failed attempt leaves no
    // half-open state.
    bool connect()
    {
        if (m_connection && !xcb_connection_has_error(m_connection))
            return true;
        drop();
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            // xcb_connect returns an object even on failure, and it still has to be disconnected
            // to be freed.
            xcb_disconnect(connection);
            return false;
        }
        // The display name may choose a screen: ":0.1" gives number 1, so the iterator moves one
        // step. The grabs go on that screen's root window.
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return false;
        }
        m_connection = connection;
        m_root = screens.data->root;
        m_source = CFRunLoopSourceCreateForReadableFileDescriptor(xcb_get_file_descriptor(connection),
                                                                  [this] { readEvents(); });
        return true;
    }

    // Forgets a broken connection; its grabs went with it.
    void drop()
    {
        // The source goes before the connection, so the run loop is not left watching a closed
        // descriptor.
        if (m_source) {
            CFRunLoopSourceInvalidate(m_source);
            CFRelease(m_source);
            m_source = nullptr;
        }
        if (m_connection) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
        m_grabs.clear();
    }

    // Returns the first keycode that carries the keysym at any shift level, or 0 when the keyboard
    // has none or the server does not answer.
    xcb_keycode_t keycodeOf(KeySym keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        xcb_keycode_t first = setup->min_keycode;
        uint8_t count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        // The reply is one flat list with perCode keysyms for each keycode. With first 8 and 7 per
        // code, index 212 belongs to 8 + 212 / 7 = 38. Testing perCode first keeps the division
        // from meeting zero.
        for (int i = 0; perCode > 0 && i < length && !found; ++i)
            if (keysyms[i] == keysym)
                found = xcb_keycode_t(first + i / perCode);
        std::free(reply);
        return found;
    }

    // Runs when the connection's descriptor becomes readable, and empties the queue, since one
    // wake-up may stand for several events.
    void readEvents()
    {
        struct Hit {
            UInt32 macKey;
            UInt32 macModifiers;
            bool pressed;
        };
        // Copies of the Mac values, not references into m_grabs, because a handler may change that
        // list during delivery.
        std::vector<Hit> hits;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing types.
            uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                // Press and release events share one layout, so one cast serves both.
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                // Removes the lock bits and the mouse button bits above the low byte, leaving what
                // grab() stored. Control with NumLock and the first button held is 0x114 and
                // becomes 0x04.
                uint16_t mods = key->state & ~kLockMasks & 0xff;
                for (const Grab& grab : m_grabs)
                    if (grab.code == key->detail && grab.mods == mods)
                        hits.push_back({grab.macKey, grab.macModifiers, type == XCB_KEY_PRESS});
            }
            std::free(event);
        }
        // Handlers may register or unregister hot keys: deliver after reading.
        bool broken = xcb_connection_has_error(m_connection);
        for (const Hit& hit : hits)
            CarbonEventsDetail::deliverHotKey(hit.macKey, hit.macModifiers, hit.pressed);
        if (broken && m_source)
            CFRunLoopSourceInvalidate(m_source);
    }

    // Null until the first successful connect() and again after drop().
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    // Owned: drop() invalidates and releases it.
    CFRunLoopSourceRef m_source = nullptr;
    std::vector<Grab> m_grabs;
};

}   // namespace

namespace CarbonEventsDetail {

// Creating the backend opens no connection; the first grab() of a known key does.
HotKeyBackend& x11HotKeyBackend()
{
    // Never destroyed: its loop source must not outlive the main loop at exit.
    static X11HotKeys* backend = new X11HotKeys;
    return *backend;
}

}   // namespace CarbonEventsDetail
