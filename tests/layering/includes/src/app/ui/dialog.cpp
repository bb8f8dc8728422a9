// Planted fault: a library file includes the application object, which
// stands above every library.
#include "program/editor_app.h"
