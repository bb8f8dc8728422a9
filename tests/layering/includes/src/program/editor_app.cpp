#include "program/editor_app.h"
#include "mainframe/frame.h"
