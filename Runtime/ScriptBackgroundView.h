// ScriptBackgroundView: what lies behind a widget's output: its background
// colour, rounded corners, border, outer and inner shadows and overall
// transparency, all read from the widget model's style properties at each
// call, or the "Loading <name>..." placeholder while the first run is
// awaited. It also says where the output view goes inside it. The drawer
// row is a subclass. Not flipped.
#pragma once

#include "Platform/AppKit/NSView.h"

class TDesktopScript;

class TScriptBackgroundView : public NSView {
    NS_DECLARE_CLASS(TScriptBackgroundView, NSView)
public:
    explicit TScriptBackgroundView(NSRect frame);   // initWithFrame:

    TDesktopScript* script() const { return m_script; }
    // Releases the previous model (TObject::Release) and retains the new one.
    void setScript(TDesktopScript* script);
    BOOL isLoading() const { return m_loading; }
    // Sets the flag and redraws the whole view.
    void setLoading(BOOL flag);

    // (2 borderWidth + shadow blur + padding + |offset|) in each direction;
    // (0, 0) without a model.
    CGSize contentInset() const;
    CGRect contentFrame() const;
    CGRect backgroundFrame() const { return bounds(); }
    // At (0, 0): the content size grown by twice the inset, plus 3 points of height.
    CGRect frameForContentSize(CGSize size) const;

    void drawRect(NSRect dirtyRect) override;
    BOOL isFlipped() const override { return NO; }

protected:
    ~TScriptBackgroundView() override;

private:
    TDesktopScript* m_script = nullptr;   // retained (TObject)
    BOOL m_loading = NO;
};
