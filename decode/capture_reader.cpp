#include "capture_reader.h"
