#pragma once
// Planted fault: tables include only the hook's C headers.
#include "hook/hook.h"
#include "recorder/capture.h"
