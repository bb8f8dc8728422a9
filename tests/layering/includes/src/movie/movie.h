#pragma once
#include "imaging/image.h"
