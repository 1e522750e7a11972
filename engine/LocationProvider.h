#pragma once

// The location seam lives on the ground floor, beside the desktop service behind it.
#include "platform/LocationProvider.h"
