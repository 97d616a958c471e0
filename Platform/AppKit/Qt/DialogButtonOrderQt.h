// The platform's order of dialog buttons, whatever the desktop's own layout:
// the default (Accept role) on the right, the alternate (Reject role) to its
// left and any other (Action role) apart at the far left. QDialogButtonBox's
// Mac layout does exactly that.
#pragma once

#include <QDialogButtonBox>
#include <QProxyStyle>

namespace AppKitDetail {

class PlatformButtonOrder final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::MacLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}   // namespace AppKitDetail
