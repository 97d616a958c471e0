// Which "open:" links of a widget's page may open a file. A click opens the
// file in its default application, so a page must not be able to start a
// program with it: documents only, and only from the widget's own pages.
#pragma once

#include <string>

class NSString;
class NSURL;

namespace OpenLinkPolicy {

struct Verdict {
    bool allowed;
    std::string message;   // the line for standard output when refused
};

// Refused: any link of a page that came from http: or https: (pageURL, nil
// for none), a missing path, and programs: a file with an execute bit, one
// that starts with "#!" or an executable header, and scripts, desktop
// entries and bundles the application would run, by extension. Folders
// open in the file manager and are allowed.
Verdict judge(const NSString* path, NSURL* pageURL);

}   // namespace OpenLinkPolicy
