// CFPreferences: one XML property list per domain, at
// $XDG_CONFIG_HOME/Pendrels/<domain>.plist (XDG_CONFIG_HOME defaults to ~/.config).
//
// Domains: kCFPreferencesCurrentApplication is the main bundle's identifier
// ("org.pendrels.Pendrels" when Info.plist gives none); kCFPreferencesAnyApplication
// is ".GlobalPreferences"; any other application id is its own domain. The
// user and host arguments are accepted and name the same single store.
//
// Values live in memory; a change is written by the next synchronize of its
// domain and, failing that, about half a second after the first unsaved
// change by a timer on the main loop, and when the application's loop quits.
// Never on every set. A synchronize also takes in what another process wrote
// to the file since it was last read: values this process set and has not yet
// written win over the file's.
//
// A file that exists but cannot be read as a dictionary is moved aside to
// <domain>.plist.corrupt with one "Warning: " line, so the next write never
// replaces the user's file with an empty store. Values that are no
// property-list values are refused with one "Warning: " line.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <string>

class NSArray;
using CFArrayRef = const NSArray*;
using CFPropertyListRef = CFTypeRef;

extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentApplication;
extern const CFStringRef kCFPreferencesAnyHost;
extern const CFStringRef kCFPreferencesCurrentHost;
extern const CFStringRef kCFPreferencesAnyUser;
extern const CFStringRef kCFPreferencesCurrentUser;

// +1, or nil. Looks in the application's domain, then in the any-application domain.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// A nil value removes the key.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes the domain's unsaved changes atomically (a temporary file in the same
// folder renamed over the old one) and reads what others wrote. false when the write fails.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

// The same on exactly one domain (no any-application fallback).
CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID, CFStringRef userName,
                                         CFStringRef hostName);
void CFPreferencesSetValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID, CFStringRef userName,
                           CFStringRef hostName);
Boolean CFPreferencesSynchronize(CFStringRef applicationID, CFStringRef userName, CFStringRef hostName);
// +1: the domain's keys in the order they were first stored; nil when it has none.
CFArrayRef CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef userName, CFStringRef hostName);

// Not platform calls.
// Makes `identifier` the current application's domain (nil: back to the main
// bundle's); for tests and tools that must not share the application's store.
void CFPreferencesSetCurrentApplicationID(CFStringRef identifier);
namespace CFPreferencesDetail {
// The file that holds the domain of `applicationID` now.
std::string domainFilePath(CFStringRef applicationID);
// Writes every domain's unsaved changes (what the timer and the quitting loop do).
void writePendingChanges();
}   // namespace CFPreferencesDetail
