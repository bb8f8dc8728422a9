// Planted faults: recorder and export/ui are above the movie.
#include "movie/movie.h"

#include <vector>

#include "hook/hook.h"
#include "imaging/image.h"
#include "platform/base.h"
#include "recorder/capture.h"
#include "res/table.h"
#include "export/ui/dialog.h"
#include "local.h"
