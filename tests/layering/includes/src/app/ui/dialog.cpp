// Planted fault: a library file includes the application object, which
// stands above every library.
#include "app/ui/editor_app.h"
