// Image-list images drawn at half intensity (a disabled chooser's icons).
#pragma once

#include "platform/ui/CommCtrl.h"

#define ILD_BLEND50 0x00000004
