// Our RTF writer: an attributed string's range as RTF (fonts by PostScript
// name, with \b and \i for their traits; sizes; colours; underline and
// strikethrough; paragraph alignment, indents and spacing; characters
// outside ASCII as \uN with a "?" fallback). Attachments are written as
// \NeXTGraphic groups naming their files, which `attachmentNames` receives
// (name -> attachment) for an RTFD folder.
#pragma once

#include "Platform/AppKit/NSAttributedString.h"

#include <map>
#include <string>

class NSTextAttachment;

namespace RTFWriter {

std::string write(const NSAttributedString* string, NSRange range, const NSDictionary* documentAttributes,
                  std::map<std::string, NSTextAttachment*>* attachmentNames);

}   // namespace RTFWriter
