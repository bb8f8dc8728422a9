#include "app/ui/editor_app.h"
#include "mainframe/frame.h"
