#pragma once
// The application object makes the main frame: it stands above it.
#include "mainframe/frame.h"
