/*
 * Registers the panel cells' messages by name, so that a ParameterRows object can answer them
 * through its methods.
 */
#include "CellTableFixture.h"

NS_DEFINE_CLASS(ParameterRows, NSObject, NS_METHOD(ParameterRows, "fontCellValueChanged:", fontCellValueChanged),
                NS_METHOD(ParameterRows, "pathCellValueChanged:", pathCellValueChanged),
                NS_METHOD(ParameterRows, "pathCellWillOpenPanel:", pathCellWillOpenPanel),
                NS_METHOD(ParameterRows, "pathCellDidClosePanel:", pathCellDidClosePanel));
