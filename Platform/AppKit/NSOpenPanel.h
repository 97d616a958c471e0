// NSOpenPanel lives beside its base class, NSSavePanel.
#pragma once

#include "Platform/AppKit/NSSavePanel.h"
