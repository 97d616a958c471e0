// What the engine's pages may read on disk. A page from a string with a
// file: base URL never gets that base: the engine sees it under a scheme of
// ours, "pendrels-local", whose host names the base's folder, so each folder
// is an origin of its own and the scheme's handler serves the files below it
// and nothing else. A file shown by itself gets a host of its own that serves
// that one file. No page reads a file: URL, but for the files the shared test
// admits (the widgets' standard styles sheets).
//
// The handler and the engine's request checks are in the module
// (Engine/WebEngineModuleQt.cpp); what they allow is decided here, outside the
// engine, so that it can be tested without one. Main thread only.
//
// Included only from: Platform/WebKit
#pragma once

#include "Platform/WebKit/Qt/WebEngineModule.h"

#include <QString>
#include <QUrl>

namespace LocalContent {

inline constexpr const char* kScheme = WebEngineModule::kLocalScheme;

// The engine's base URL for a page with this file: base: the base's folder
// (the base itself when it ends with "/", else its parent) becomes an origin
// of its own. Other bases come back unchanged.
QUrl pageBase(const QUrl& fileBase);
// The engine's URL for a file: URL shown by itself. Others come back unchanged.
QUrl fileDocument(const QUrl& fileURL);
// The file: URL an engine URL of ours stands for; any other URL unchanged.
QUrl fileURL(const QUrl& engineURL);
// The file that answers a request for an engine URL of ours made by a page
// of `initiator` (empty: the view's own load); empty when refused: another
// origin's, outside the folder (also through a link), not a regular file.
QString fileForRequest(const QUrl& url, const QUrl& initiator);
// Whether a page may load this file: URL.
bool mayLoadFileURL(const QUrl& url);

// The files every page may read besides its own; the shared test (WebView)
// is asked with the file's canonical path.
using SharedFileTest = bool (*)(const QString& path);
void setSharedFileTest(SharedFileTest test);

}   // namespace LocalContent
