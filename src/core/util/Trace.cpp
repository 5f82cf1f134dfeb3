#include "util/Trace.h"
