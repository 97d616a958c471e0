/*
 * Defines the class object for NSFormatter, whose conversions subclasses supply.
 */
#include "Platform/Foundation/NSFormatter.h"

NS_DEFINE_CLASS(NSFormatter, NSObject)
