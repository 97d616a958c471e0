/*
 * Asks the X server for the idle time over Qt's own connection, giving up with false at the first
 * missing piece and writing the result on success only.
 */
#include "Platform/CoreGraphics/X11/CGEventSourceX11.h"

#include <QGuiApplication>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace CGEventSourceX11 {

bool secondsSinceLastInput(double* seconds)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != "xcb")
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // This reply is cached and owned by xcb and must not be freed, unlike the one from the query
    // below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Waits for the server's answer; 2500 milliseconds become 2.5 seconds.
    xcb_screensaver_query_info_reply_t* info =
        xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, root), nullptr);
    if (!info)
        return false;
    *seconds = double(info->ms_since_user_input) / 1000.0;
    std::free(info);
    return true;
}

}   // namespace CGEventSourceX11
