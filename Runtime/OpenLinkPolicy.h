// Which files a click may open in their default application. Opening hands
// the file to whatever the desktop runs for its type, so only passive
// documents go: a page or a bundle must not be able to start a program, or
// hand the application one of its own files, with a click.
#pragma once

#include <string>

class NSString;
class NSURL;

namespace OpenLinkPolicy {

struct Verdict {
    bool allowed;
    std::string message;   // the line for standard output when refused
};

// Allowed: a regular file whose MIME type, as the desktop tells it, is a
// passive document (raster images, PDF, plain text, audio, video and the
// like) and that does not look like a program (no execute bit, no "#!" or
// executable header). Refused: folders, anything else, and the
// application's own types whatever their content.
Verdict judgeDocument(const NSString* path);

// An "open:" link of a widget's page: refused unless the frame the click
// came from shows one of the widget's own pages (`frameURL`, a file: URL;
// nil when the frame is not known), then judged as a document.
Verdict judge(const NSString* path, NSURL* frameURL);

}   // namespace OpenLinkPolicy
