/* Planted fault: the hook includes nothing of ours but its own headers. */
#include "hook/hook.h"
#include "platform/base.h"
