// The runtime's classes that interface files may create.
#include "Platform/AppKit/NSNib.h"

NS_NIB_CLASS_LIST
{
    NS_NIB_USE(NSChoosePathButton);
    // The kit's classes that the runtime's interface files create.
    NS_NIB_USE(NSCustomTableColumn);
    NS_NIB_USE(NSTextEditorView);
}
