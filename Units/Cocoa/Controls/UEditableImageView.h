// NSEditableImageView: an image well whose click runs an open panel for an
// image file (chooseImage:, its action when it chooses images itself).
//
// The delegate (retained; NSEditableImageViewDelegate) may answer
// "imageViewChanged:" (the view; offered with tryToPerform:with:, so it goes
// up the delegate's responder chain when the delegate lacks it), sent each
// time the image is set, and "imageViewChanged:newPath:" (the view and the
// chosen file's path), sent after an image was chosen. Only a file that
// loads as an image is taken and reported. Main thread only.
#pragma once

#include "Platform/AppKit/NSImageView.h"

class NSURL;

class NSEditableImageView : public NSImageView {
    NS_DECLARE_CLASS(NSEditableImageView, NSImageView)
public:
    NSEditableImageView();
    explicit NSEditableImageView(NSRect frame);

    id delegate() const { return m_delegate; }
    void setDelegate(id delegate);   // retained
    NSURL* directoryURL() const { return m_directoryURL; }
    void setDirectoryURL(NSURL* url);   // retained; where the open panel starts

    // YES: the view is its own target with the action chooseImage:; NO
    // clears target and action.
    void setChoosesImage(BOOL flag);
    void chooseImage(id sender);
    void setImage(NSImage* image) override;
    // Sends the action to the target; the inherited handling does not run.
    void mouseDown(NSEvent* event) override;

protected:
    ~NSEditableImageView() override;

private:
    id m_delegate = nullptr;
    NSURL* m_directoryURL = nullptr;
};
