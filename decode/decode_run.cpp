#include "decode_run.h"
