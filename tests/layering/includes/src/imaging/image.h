#pragma once
// Planted fault: a core folder includes a user interface.
#include "export/ui/dialog.h"
#include "platform/base.h"
